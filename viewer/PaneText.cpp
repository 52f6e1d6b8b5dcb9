/*
 * Holds the pane's bytes and records how they differ from what the widget last showed. headLen_
 * counts new bytes at the front, dropUnits_ the positions the widget must still remove there, and
 * intactLen_ the bytes it already shows; after those comes a tail the widget lacks. replaceAll_
 * means the widget must show everything afresh. Each edit updates these, and TakeViewUpdate hands
 * them to MessagePane and marks the widget in step again.
 */
#include "PaneText.h"

#include <algorithm>

#include "PaneDisplay.h"

namespace pane {

namespace {

bool EndsWithLineBreak(const std::string& s) {
    return s.empty() || (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0);
}

}  // namespace

void PaneText::AppendLine(std::string_view line) {
    // An empty text, or one that ends in CR LF, gets the line and then a break. Otherwise the
    // break goes first, and the text then no longer ends with one.
    if (EndsWithLineBreak(text_)) {
        text_ += line;
        text_ += "\r\n";
    } else {
        text_ += "\r\n";
        text_ += line;
    }
    caret_ = Caret::End;
}

void PaneText::AddMessage(std::string_view message) {
    const std::size_t length = message.size();
    // A message longer than kLongestMessage replaces the whole text: the notice, then the message
    // cut at a character boundary no later than kTrimThreshold.
    if (length > kLongestMessage) {
        Clear();
        AppendLine(kTrimNotice);
        AppendLine(message.substr(0, CharBoundaryAtOrBefore(message, kTrimThreshold)));
        return;
    }
    const std::size_t total = text_.size();
    std::size_t removed = 0;
    if (total + length >= kTrimThreshold) {
        // Removing k bytes leaves length plus kTrimKeep bytes. For example, total 900, length 100
        // and kTrimKeep 500 give k 300, moved forward to a character boundary. A k below 0 removes
        // everything; a k of 0 removes nothing.
        const long long k = static_cast<long long>(total) - static_cast<long long>(length) -
                            static_cast<long long>(kTrimKeep);
        if (k > 0) {
            removed = CharBoundaryAtOrAfter(text_, static_cast<std::size_t>(k));
        } else if (k < 0) {
            removed = total;
        }
        RemoveFront(removed);
    }
    if (removed > 0) {
        // The notice, with the count of removed bytes, goes in front of what is left.
        std::string notice(kTrimNotice);
        notice += std::to_string(removed);
        notice += "\r\n";
        InsertFront(notice);
    }
    AppendLine(message);
}

void PaneText::Clear() {
    text_.clear();
    replaceAll_ = true;
    caret_ = Caret::Start;
}

void PaneText::Replace(std::string text) {
    text_ = std::move(text);
    replaceAll_ = true;
    caret_ = Caret::Start;
}

void PaneText::ReplaceBytes(std::size_t from, std::size_t to, std::string_view with) {
    from = std::min(from, text_.size());
    to = std::clamp(to, from, text_.size());
    text_.replace(from, to - from, with);
    // A user edit is already in the widget, so the whole text now matches it; a pending full
    // replacement still sends everything.
    if (!replaceAll_) intactLen_ = text_.size();
}

bool PaneText::ViewDirty() const {
    return replaceAll_ || headLen_ != 0 || dropUnits_ != 0 || intactLen_ != text_.size() ||
           caret_ != Caret::Keep;
}

ViewUpdate PaneText::TakeViewUpdate() {
    ViewUpdate u;
    u.replaceAll = replaceAll_;
    if (replaceAll_) {
        u.tail = text_;
    } else {
        // The widget drops dropUnits positions from its front, puts head there and appends tail.
        u.dropUnits = dropUnits_;
        u.head = text_.substr(0, headLen_);
        u.tail = text_.substr(headLen_ + intactLen_);
    }
    u.caret = caret_;
    replaceAll_ = false;
    headLen_ = 0;
    dropUnits_ = 0;
    intactLen_ = text_.size();
    caret_ = Caret::Keep;
    return u;
}

void PaneText::RemoveFront(std::size_t count) {
    count = std::min(count, text_.size());
    // A removal that stays within the head the widget has not seen only needs headLen_ adjusted.
    if (replaceAll_ || count <= headLen_) {
        if (!replaceAll_) headLen_ -= count;
        text_.erase(0, count);
        return;
    }
    std::size_t fromIntact = count - headLen_;
    text_.erase(0, headLen_);
    headLen_ = 0;
    if (fromIntact >= intactLen_) {
        // Everything the widget shows goes: simpler to show the new text whole.
        text_.erase(0, fromIntact);
        replaceAll_ = true;
        return;
    }
    // The widget shows a CR LF pair as one line break; a cut between the two leaves a lone LF,
    // which the widget must then show on its own: the LF moves to the new head.
    const bool splitPair = text_[fromIntact - 1] == '\r' && text_[fromIntact] == '\n';
    const std::size_t shownGone = fromIntact + (splitPair ? 1 : 0);
    // For example, removing 3 bytes from "ab\r\ncd" with nothing pending splits the pair. The
    // widget drops 3 positions ("ab" and the break), intactLen_ goes from 6 to 2, and "\ncd" keeps
    // a head of 1, the lone LF.
    dropUnits_ += DisplayUnits(std::string_view(text_).substr(0, shownGone));
    intactLen_ -= shownGone;
    text_.erase(0, fromIntact);
    headLen_ = splitPair ? 1 : 0;
}

void PaneText::InsertFront(std::string_view bytes) {
    text_.insert(0, bytes);
    // Under a pending full replacement the text is sent whole anyway, so the head is not counted.
    if (!replaceAll_) headLen_ += bytes.size();
}

}  // namespace pane
