#include "MessagePane.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "PaneDisplay.h"

namespace {

// How long appends may wait before the widget shows them.
constexpr int kFlushDelayMs = 20;

bool MayTouchPane(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::ContextMenu:
        case QEvent::FocusIn:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

}  // namespace

MessagePane::MessagePane(QPlainTextEdit* editor) : QObject(editor), editor_(editor) {
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushDelayMs);
    connect(&flushTimer_, &QTimer::timeout, this, &MessagePane::Flush);
    connect(editor_->document(), &QTextDocument::contentsChange, this,
            &MessagePane::OnContentsChange);
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
}

void MessagePane::AddMessage(std::string_view message) {
    text_.AddMessage(message);
    Changed();
}

void MessagePane::Clear() {
    text_.Clear();
    Changed();
}

void MessagePane::Replace(std::string text) {
    text_.Replace(std::move(text));
    Changed();
}

void MessagePane::Changed() {
    if (!flushTimer_.isActive()) flushTimer_.start();
}

void MessagePane::Flush() {
    flushTimer_.stop();
    if (!text_.ViewDirty()) return;
    const pane::ViewUpdate u = text_.TakeViewUpdate();
    applying_ = true;
    QTextDocument* doc = editor_->document();
    // Appends and trims are not the user's edits: Undo must not take them back. With undo off,
    // the document also frees the text of trimmed lines, which it keeps for undo otherwise.
    doc->setUndoRedoEnabled(false);
    if (u.replaceAll) {
        editor_->setPlainText(pane::ToDisplay(u.tail));
    } else {
        QTextCursor c(doc);
        if (u.dropUnits > 0 || !u.head.empty()) {
            c.setPosition(static_cast<int>(u.dropUnits), QTextCursor::KeepAnchor);
            c.removeSelectedText();
            if (!u.head.empty()) c.insertText(pane::ToDisplay(u.head));
        }
        if (!u.tail.empty()) {
            c.movePosition(QTextCursor::End);
            c.insertText(pane::ToDisplay(u.tail));
        }
    }
    doc->setUndoRedoEnabled(true);
    applying_ = false;
    if (u.caret == pane::Caret::End) {
        editor_->moveCursor(QTextCursor::End);
        editor_->ensureCursorVisible();
    } else if (u.caret == pane::Caret::Start) {
        editor_->moveCursor(QTextCursor::Start);
        editor_->horizontalScrollBar()->setValue(0);
        editor_->verticalScrollBar()->setValue(0);
    }
}

bool MessagePane::eventFilter(QObject* watched, QEvent* event) {
    if (MayTouchPane(event->type())) Flush();
    return QObject::eventFilter(watched, event);
}

void MessagePane::OnContentsChange(int position, int removed, int added) {
    if (applying_) return;
    // An edit of the user's (typing, cut, paste, drop). The widget was in step before it, so its
    // positions map onto the bytes as they are.
    QTextDocument* doc = editor_->document();
    const int shownEnd = doc->characterCount() - 1;
    const int addedEnd = std::min(position + added, shownEnd);
    QString inserted;
    if (addedEnd > position) {
        QTextCursor c(doc);
        c.setPosition(position);
        c.setPosition(addedEnd, QTextCursor::KeepAnchor);
        inserted = c.selectedText();
    }
    const std::string& bytes = text_.Text();
    const std::size_t from = pane::ByteOffsetOfUnit(bytes, std::size_t(position));
    const std::size_t to = pane::ByteOffsetOfUnit(bytes, std::size_t(position + removed));
    text_.ReplaceBytes(from, to, pane::FromDisplay(inserted));
    // Joining pieces can change how they show (a lone CR meeting a lone LF makes a line break):
    // then the widget shows the bytes afresh, with the caret where it was.
    if (pane::DisplayUnits(text_.Text()) != std::size_t(shownEnd)) {
        const int caret = editor_->textCursor().position();
        text_.InvalidateView();
        text_.TakeViewUpdate();
        applying_ = true;
        editor_->setPlainText(pane::ToDisplay(text_.Text()));
        applying_ = false;
        QTextCursor c = editor_->textCursor();
        c.setPosition(std::min(caret, editor_->document()->characterCount() - 1));
        editor_->setTextCursor(c);
    }
}
