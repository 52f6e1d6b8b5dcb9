// The design of frmDebug: the toolbar with its buttons and check boxes, the pane and the context
// menu, with their captions, places, sizes, access keys and shortcuts.

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "Debug.h"
#include "MessagePane.h"
#include "ToolbarPictures.h"

namespace {

// The outer frame at design time, also the defaults of the stored placement.
constexpr int kDesignLeft = 136;
constexpr int kDesignTop = 141;
constexpr int kDesignWidth = 650;
constexpr int kDesignHeight = 477;
// Height of the toolbar frame; the buttons sit 3 pixels down and are 49 high, so they take 52 of
// its 57 pixels, inside its 1-pixel raised border.
constexpr int kToolbarHeight = 57;

// Builds one toolbar button with its picture above the caption, at a fixed place in the toolbar
// rather than in a layout. QAbstractButton::setText takes the letter after '&' as a shortcut, and
// the next step clears it.
QToolButton* MakeButton(QWidget* parent, const char* caption, const QPixmap& picture,
                        const QRect& place) {
    auto* b = new QToolButton(parent);
    b->setText(QString::fromUtf8(caption));
    // The window answers the access key itself, so that it works while the toolbar is hidden.
    b->setShortcut(QKeySequence());
    b->setIcon(QIcon(picture));
    b->setIconSize(picture.size());
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // NoFocus keeps the buttons out of the tab chain, so Tab moves only among the check boxes and
    // the pane.
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(place);
    return b;
}

// Every box starts checked; LoadSettings then sets three of them from the stored values.
QCheckBox* MakeCheckBox(QWidget* parent, const char* caption, const QRect& place) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setGeometry(place);
    c->setChecked(true);
    return c;
}

// An empty shortcut leaves the item without one; checkable items start checked, like the check
// boxes.
QAction* MakeItem(QMenu* menu, const char* caption, QKeySequence shortcut = {},
                  bool checkable = false) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // Shown beside the caption; the pane answers the key itself (see TfrmDebug::eventFilter).
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setShortcutVisibleInContextMenu(true);
    }
    if (checkable) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    return a;
}

}  // namespace

// Builds the window at its design place and size. The toolbar and the pane are made first and then
// stacked with no margins or gaps, and the menu is made last; ConnectHandlers uses all of them, so
// it must run after this.
void TfrmDebug::CreateControls() {
    setWindowTitle(QStringLiteral("Debug Window"));
    move(kDesignLeft, kDesignTop);
    SetOuterSize(kDesignWidth, kDesignHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolbar();
    CreatePane();
    layout->addWidget(plToolbar);
    // Stretch 1 gives the pane all the height the fixed 57-pixel toolbar leaves, so resizing the
    // window grows only the pane.
    layout->addWidget(Messages, 1);
    CreateMenu();
}

void TfrmDebug::CreateToolbar() {
    plToolbar = new QFrame(this);
    plToolbar->setObjectName(QStringLiteral("plToolbar"));
    plToolbar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    plToolbar->setLineWidth(1);
    // A fixed height keeps the layout from stretching the toolbar.
    plToolbar->setFixedHeight(kToolbarHeight);
    // Liberation Sans and Arial come close to the original's narrow toolbar font, so the
    // captions fit the design's sizes.
    QFont font;
    // setFamilies tries the names in order and takes the first one installed; the style hint picks
    // a sans-serif face when none of them is.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    // Pixel size rather than point size keeps the captions at the design's widths on screens of
    // any DPI.
    font.setPixelSize(11);
    plToolbar->setFont(font);

    // Buttons are 47 pixels wide at x 2, 52, 102 and 153, each 3 pixels below the toolbar's top.
    pbClear = MakeButton(plToolbar, "&Clear", BlankSheetPicture(), {2, 3, 47, 49});
    pbOpen = MakeButton(plToolbar, "&Import", OpenFolderPicture(), {52, 3, 47, 49});
    pbSave = MakeButton(plToolbar, "&Export", FloppyDiskPicture(), {102, 3, 47, 49});
    pbMark = MakeButton(plToolbar, "&Mark", CameraPicture(), {153, 3, 47, 49});
    // Created in tab order.
    cbFloat = MakeCheckBox(plToolbar, "&Stay on Top", {257, 8, 80, 17});
    cbToolbar = MakeCheckBox(plToolbar, "Show &Toolbar", {257, 32, 87, 17});
    cbDebugOutput = MakeCheckBox(plToolbar, "&Debug Output", {354, 8, 88, 17});
    cbLogConnect = MakeCheckBox(plToolbar, "&Log Client Connections", {354, 32, 137, 17});
    // Chains the boxes down the left column first, then down the right column.
    setTabOrder(cbFloat, cbToolbar);
    setTabOrder(cbToolbar, cbDebugOutput);
    setTabOrder(cbDebugOutput, cbLogConnect);
}

void TfrmDebug::CreatePane() {
    Messages = new QPlainTextEdit(this);
    Messages->setObjectName(QStringLiteral("Messages"));
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    Messages->setFont(font);
    QPalette palette = Messages->palette();
    palette.setColor(QPalette::Text, Qt::black);
    Messages->setPalette(palette);
    // Without wrapping, each message stays on one line and the horizontal bar scrolls the long
    // ones; with both bars always shown, the text area keeps its width and height as messages
    // arrive.
    Messages->setLineWrapMode(QPlainTextEdit::NoWrap);
    Messages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Messages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab types a tab into the pane instead of moving focus; ToDisplay shows a tab as itself.
    Messages->setTabChangesFocus(false);
    // The handler on customContextMenuRequested, connected in ConnectHandlers, shows PopupMenu1
    // instead of the editor's own menu.
    Messages->setContextMenuPolicy(Qt::CustomContextMenu);
    Messages->installEventFilter(this);
    // MessagePane takes the editor as its QObject parent, so it is deleted with the pane. Its
    // filters are installed after this window's, and Qt calls the latest filter first, so the
    // widget is flushed before TfrmDebug::eventFilter sees a key.
    pane_ = new MessagePane(Messages);
}

void TfrmDebug::CreateMenu() {
    PopupMenu1 = new QMenu(this);
    mnuClear = MakeItem(PopupMenu1, "&Clear", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    PopupMenu1->addSeparator();  // N1
    mnuCut = MakeItem(PopupMenu1, "C&ut", QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuCopy = MakeItem(PopupMenu1, "C&opy", QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuPaste = MakeItem(PopupMenu1, "P&aste", QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuSelectAll = MakeItem(PopupMenu1, "&Select All", QKeySequence(Qt::CTRL | Qt::Key_A));
    PopupMenu1->addSeparator();  // N4
    mnuImport = MakeItem(PopupMenu1, "&Import");
    mnuExport = MakeItem(PopupMenu1, "&Export");
    PopupMenu1->addSeparator();  // N2
    mnuMark = MakeItem(PopupMenu1, "&Mark");
    // Checkable items, one for each check box.
    mnuFloat = MakeItem(PopupMenu1, "&Stay on Top", {}, true);
    mnuToolbar = MakeItem(PopupMenu1, "&Toolbar", {}, true);
    mnuDebugOutput = MakeItem(PopupMenu1, "&Debug Output", {}, true);
    mnuLogConnect = MakeItem(PopupMenu1, "&Log Client Connections", {}, true);
}

void TfrmDebug::ConnectHandlers() {
    // Each button's click runs its handler.
    connect(pbClear, &QToolButton::clicked, this, &TfrmDebug::pbClearClick);
    connect(pbOpen, &QToolButton::clicked, this, &TfrmDebug::pbOpenClick);
    connect(pbSave, &QToolButton::clicked, this, &TfrmDebug::pbSaveClick);
    connect(pbMark, &QToolButton::clicked, this, &TfrmDebug::pbMarkClick);
    // The buttons' access keys, answered wherever the focus is, also with the toolbar hidden.
    const std::pair<Qt::Key, QToolButton*> keys[] = {
        {Qt::Key_C, pbClear}, {Qt::Key_I, pbOpen}, {Qt::Key_E, pbSave}, {Qt::Key_M, pbMark}};
    // One window-wide action per button, for Alt plus the letter after '&' in its caption. The
    // action clicks the button, so the key and the mouse share one handler.
    for (const auto& [key, button] : keys) {
        auto* a = new QAction(this);
        a->setShortcut(QKeySequence(Qt::ALT | key));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        // click() emits clicked even while the button is hidden, which lets the keys work without
        // the toolbar.
        connect(a, &QAction::triggered, button, &QToolButton::click);
    }
    // A box's handler runs whenever its state changes, by the user or by the viewer's code.
    connect(cbFloat, &QCheckBox::toggled, this, &TfrmDebug::cbFloatClick);
    connect(cbToolbar, &QCheckBox::toggled, this, &TfrmDebug::cbToolbarClick);
    connect(cbDebugOutput, &QCheckBox::toggled, this, &TfrmDebug::cbDebugOutputClick);
    connect(cbLogConnect, &QCheckBox::toggled, this, &TfrmDebug::cbLogConnectClick);

    // The Clear, Import, Export and Mark items reuse the buttons' handlers.
    connect(mnuClear, &QAction::triggered, this, &TfrmDebug::pbClearClick);
    connect(mnuCut, &QAction::triggered, this, &TfrmDebug::mnuCutClick);
    connect(mnuCopy, &QAction::triggered, this, &TfrmDebug::mnuCopyClick);
    connect(mnuPaste, &QAction::triggered, this, &TfrmDebug::mnuPasteClick);
    connect(mnuSelectAll, &QAction::triggered, this, &TfrmDebug::mnuSelectAllClick);
    connect(mnuImport, &QAction::triggered, this, &TfrmDebug::pbOpenClick);
    connect(mnuExport, &QAction::triggered, this, &TfrmDebug::pbSaveClick);
    connect(mnuMark, &QAction::triggered, this, &TfrmDebug::pbMarkClick);
    // The check items use triggered, which fires only when the item is activated, not when
    // setChecked changes it, unlike the boxes' toggled.
    connect(mnuFloat, &QAction::triggered, this, &TfrmDebug::mnuFloatClick);
    connect(mnuToolbar, &QAction::triggered, this, &TfrmDebug::mnuToolbarClick);
    connect(mnuDebugOutput, &QAction::triggered, this, &TfrmDebug::mnuDebugOutputClick);
    connect(mnuLogConnect, &QAction::triggered, this, &TfrmDebug::mnuLogConnectClick);
    // PopupMenu1Popup runs each time, just before the menu shows.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmDebug::PopupMenu1Popup);
    connect(Messages, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Messages->viewport()->mapToGlobal(at)); });
}
