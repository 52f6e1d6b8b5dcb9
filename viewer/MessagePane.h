#pragma once
// The pane `Messages`: the bytes of its text (PaneText) bound to the QPlainTextEdit that shows
// them.
//
// The bytes are the truth, so every read, save, trim and length check sees every message in
// order. The widget catches up in batches: appends and trims are applied to it at most every
// few milliseconds, and at once before anything can look at it or change it (a key, a mouse
// button, a drop, the context menu, a clipboard command, a forced Flush). The user's edits in
// the widget are carried into the bytes as they happen.

#include <string>
#include <string_view>

#include <QObject>
#include <QTimer>

#include "PaneText.h"

class QPlainTextEdit;

class MessagePane final : public QObject {
    Q_OBJECT
public:
    explicit MessagePane(QPlainTextEdit* editor);
    Q_DISABLE_COPY_MOVE(MessagePane)

    const std::string& Text() const { return text_.Text(); }

    void AddMessage(std::string_view message);
    void Clear();
    // Replaces the whole text; the caret goes to the start and the first lines show.
    void Replace(std::string text);

    // Brings the widget into step with the text now.
    void Flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Changed();
    void OnContentsChange(int position, int removed, int added);

    QPlainTextEdit* editor_;
    pane::PaneText text_;
    QTimer flushTimer_;
    bool applying_ = false;
};
