#pragma once
// The pane's text as bytes, with the append and trim rules of AddMessage, and a record of how
// the text moved away from what the widget last showed, so that the widget can be brought into
// step in one batch (see MessagePane).
//
// Lengths count bytes of the 8-bit text: ASCII is counted exactly, a line break is two (CR LF),
// and a character of several UTF-8 bytes counts its bytes. A trim never splits such a character:
// a cut that would fall inside one moves on to its end, and the notice names the bytes removed.

#include <cstddef>
#include <string>
#include <string_view>

namespace pane {

// The longest message that is taken whole.
inline constexpr std::size_t kLongestMessage = 30000;
// The trim notice's fixed text: 51 characters, the last one a blank.
inline constexpr std::string_view kTrimNotice =
    "***** System Limitations: Lines hat to be removed: ";
// Trimming starts when pane length plus message length reaches this.
inline constexpr std::size_t kTrimThreshold = kLongestMessage - kTrimNotice.size();  // 29949
// What is left of the old text after a trim: this plus the message's length.
inline constexpr std::size_t kTrimKeep = kLongestMessage + kTrimNotice.size() - 5000;  // 25051

// Where the caret goes when the widget catches up.
enum class Caret { Keep, Start, End };

// What the widget must do to show the present text: either replace everything by tail, or
// replace its first dropUnits positions by head and append tail.
struct ViewUpdate {
    bool replaceAll = false;
    std::size_t dropUnits = 0;
    std::string head;
    std::string tail;
    Caret caret = Caret::Keep;
};

class PaneText final {
public:
    const std::string& Text() const { return text_; }

    // Appends a line: its bytes and CR LF; after a text that does not end with CR LF, CR LF
    // goes before the line instead. An empty text counts as ending with a line break.
    void AppendLine(std::string_view line);

    // Appends a message, trimming old text from the top first when the pane would pass its
    // capacity. A message longer than kLongestMessage empties the pane and keeps its beginning.
    void AddMessage(std::string_view message);

    void Clear();
    // Replaces the whole text (a load); the caret goes to the start.
    void Replace(std::string text);
    // An edit the user made in the widget, which is in step: bytes [from, to) become with.
    void ReplaceBytes(std::size_t from, std::size_t to, std::string_view with);

    // True when the widget does not show the present text.
    bool ViewDirty() const;
    // What the widget must do; afterwards the widget counts as in step.
    ViewUpdate TakeViewUpdate();
    // Forces the next update to replace everything (the widget went out of step).
    void InvalidateView() { replaceAll_ = true; }

private:
    void RemoveFront(std::size_t count);
    void InsertFront(std::string_view bytes);

    std::string text_;
    // text_ = head (headLen_ bytes, new) + intact part (intactLen_ bytes, shown after the first
    // dropUnits_ positions of the widget) + tail (new). Meaningless while replaceAll_.
    bool replaceAll_ = false;
    std::size_t headLen_ = 0;
    std::size_t intactLen_ = 0;
    std::size_t dropUnits_ = 0;
    Caret caret_ = Caret::Keep;
};

}  // namespace pane
