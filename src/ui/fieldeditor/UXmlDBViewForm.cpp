/*
 * Shows an XML field as an element tree, the focused element's attribute list and its source, all
 * over one TXmlEditor. loadValue loads the field's bytes into the editor and locks the view when
 * the field cannot change or the document has a fault. Each XmlChanged from the editor goes to
 * writeBack, which stores the whole document in the field, and then to showSource, which refills
 * the pane. Typed source is only marked dirty; it is applied on leaving the pane, on Ctrl+Return,
 * before each command that changes the document, and before saving to a file.
 */
#include "ui/fieldeditor/UXmlDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UCommandGuard.h"
#include "gui/ULimitedTextEdit.h"
#include "gui/UPromptService.h"
#include "gui/UXmlEditor.h"
#include "gui/UXmlModels.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QAction>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Quorvane");

// A text edit lays out each line whole: a source with a line of hundreds of
// thousands of characters (a compact document, deeply nested) would stall
// the view and take memory many times its size.
// Measured on the UTF-8 bytes, in the UTF-16 units a text edit holds: a
// source too large to show is never decoded.
constexpr qsizetype MaxLine = 65536, MaxText = qsizetype(4) << 20;

bool SourceFits(QByteArrayView utf8, qsizetype *units)
{
    qsizetype total = 0, line = 0, longest = 0;
    for (const char ch : utf8) {
        const uchar b = uchar(ch);
        if ((b & 0xC0) == 0x80)
            continue; // inside a character
        // A lead byte of 0xF0 or above starts a four-byte sequence, a character past U+FFFF that a
        // QString holds as a surrogate pair of two units.
        const qsizetype n = b >= 0xF0 ? 2 : 1;
        total += n;
        // The newline counts in the total but starts the next line at zero.
        line = b == '\n' ? 0 : line + n;
        longest = qMax(longest, line);
    }
    *units = total;
    // The limits are 65536 units per line and 4 << 20 = 4194304 units in all.
    return total <= MaxText && longest <= MaxLine;
}

// A paste past what a shown source may hold is refused with a message.
TLimitedTextEdit *NewSourcePane()
{
    // The same limits that SourceFits applies when the pane is filled.
    auto *pane = new TLimitedTextEdit;
    pane->SetPasteLimits(MaxText, MaxLine);
    return pane;
}

} // namespace

// The order matters: the actions exist before the panes, menus and bars take them; layOut creates
// tbElementAdd, which lock uses; wireViews comes last, since the views' selection models exist
// only after their models are set.
TXmlDBViewForm::TXmlDBViewForm(QWidget *parent)
    : TDBViewForm(parent), m_editor(new TXmlEditor(this)), stXmlTree(new QTreeView), stAttributes(new QTableView),
      mmXMLSource(NewSourcePane()), m_notice(new TViewNotice)
{
    setWindowTitle(QStringLiteral("Xml"));
    buildActions();
    setUpTree();
    setUpAttributeList();
    setUpSourcePane();
    buildMenus();
    setIcons();
    layOut();
    wireViews();
}

void TXmlDBViewForm::setUpTree()
{
    stXmlTree->setObjectName(QStringLiteral("stXmlTree"));
    stXmlTree->setAccessibleName(QStringLiteral("Elements"));
    // setModel creates the selection model that wireViews connects to.
    stXmlTree->setModel(m_editor->TreeModel());
    stXmlTree->header()->resizeSection(0, 120);
    stXmlTree->setContextMenuPolicy(Qt::CustomContextMenu);
    stXmlTree->addAction(acElementDelete); // its Delete key works in the tree
}

void TXmlDBViewForm::setUpAttributeList()
{
    stAttributes->setObjectName(QStringLiteral("stAttributes"));
    stAttributes->setAccessibleName(QStringLiteral("Attributes"));
    stAttributes->setModel(m_editor->AttributeModel());
    stAttributes->verticalHeader()->hide();
    stAttributes->horizontalHeader()->resizeSection(0, 150);
    stAttributes->horizontalHeader()->setStretchLastSection(true);
    stAttributes->setSelectionBehavior(QAbstractItemView::SelectRows);
    stAttributes->setContextMenuPolicy(Qt::CustomContextMenu);
    // As in the tree, Delete here reaches only its own action: both Delete actions use a
    // widget-only shortcut context.
    stAttributes->addAction(acAttributeDelete);
}

void TXmlDBViewForm::setUpSourcePane()
{
    mmXMLSource->setObjectName(QStringLiteral("mmXMLSource"));
    mmXMLSource->setAccessibleName(QStringLiteral("Element Source"));
    mmXMLSource->setToolTip(QStringLiteral("Typed source is applied when you leave the pane, or with Ctrl+Return."));
    mmXMLSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmXMLSource->setFont(QFont(QStringLiteral("Monospace")));
    // Focus leaving the pane reaches eventFilter, which applies typed source.
    mmXMLSource->installEventFilter(this);
    // Ctrl+Return is a widget-only shortcut, so it fires only while the pane has the focus.
    mmXMLSource->addAction(acApplySource);
}

void TXmlDBViewForm::buildMenus()
{
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    QMenu *file = mnuMain->addMenu(QStringLiteral("&File"));
    // The empty string marks where a separator goes.
    for (const QString &text : {QStringLiteral("New"), QStringLiteral("Open"), QStringLiteral("Save As..."), QString(),
                                QStringLiteral("E&xit")}) {
        if (text.isEmpty()) {
            file->addSeparator();
            continue;
        }
        // The editor works inside the field: these have nothing to do here.
        file->addAction(text)->setEnabled(false);
    }
    QMenu *edit = mnuMain->addMenu(QStringLiteral("&Edit"));
    edit->addActions({acAddComment, acAddStyleSheet});
    QMenu *options = mnuMain->addMenu(QStringLiteral("&Options"));
    options->addActions({acSingleNodeAsAttrib, acHideSingleNodes, acReadableNames, acOutputReadable});

    // The three insert actions also appear in the tree menu's Insert submenu; one QAction shared
    // by both menus, so lock disables them in each place at once.
    pmAddElement = new QMenu(this);
    pmAddElement->setObjectName(QStringLiteral("pmAddElement"));
    pmAddElement->addActions({acElementInsertBefore, acElementInsertAfter, acElementInsertSub});
    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    pmTree->addActions({acElementUp, acElementDown});
    pmTree->addSeparator();
    QMenu *insert = pmTree->addMenu(QStringLiteral("Insert Element..."));
    insert->addActions({acElementInsertBefore, acElementInsertAfter, acElementInsertSub});
    pmTree->addActions({acCommentInsert, acElementDelete});
    pmAttributes = new QMenu(this);
    pmAttributes->setObjectName(QStringLiteral("pmAttributes"));
    pmAttributes->addActions({acAttributeAdd, acAttributeDelete, acAttributeUp, acAttributeDown});
    // The requested position is in the viewport's coordinates, so the viewport maps it to the
    // screen.
    connect(stXmlTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmTree->popup(stXmlTree->viewport()->mapToGlobal(at)); });
    connect(stAttributes, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmAttributes->popup(stAttributes->viewport()->mapToGlobal(at)); });
}

void TXmlDBViewForm::setIcons()
{
    QStyle *style = this->style();
    acElementUp->setIcon(style->standardIcon(QStyle::SP_ArrowUp));
    acElementDown->setIcon(style->standardIcon(QStyle::SP_ArrowDown));
    acAttributeUp->setIcon(style->standardIcon(QStyle::SP_ArrowUp));
    acAttributeDown->setIcon(style->standardIcon(QStyle::SP_ArrowDown));
    acElementDelete->setIcon(style->standardIcon(QStyle::SP_TrashIcon));
    acAttributeDelete->setIcon(style->standardIcon(QStyle::SP_TrashIcon));
    acCommentInsert->setIcon(XmlKindIcon(int(TXmlNodeKind::Comment)));
    acAttributeAdd->setIcon(XmlKindIcon(AttributeKind));
}

QToolBar *TXmlDBViewForm::newElementBar()
{
    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("tbarElement"));
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addActions({acElementUp, acElementDown});
    // Kept in a member because it is a button, not an action, and lock has to disable it by
    // itself.
    auto *add = tbElementAdd = new QToolButton;
    add->setObjectName(QStringLiteral("tbElementAdd"));
    add->setIcon(XmlKindIcon(int(TXmlNodeKind::Element)));
    add->setText(QStringLiteral("Add Element"));
    add->setToolTip(QStringLiteral("Add Element"));
    add->setAccessibleName(QStringLiteral("Add Element"));
    // A click opens the insert menu at once, with no separate arrow to press.
    add->setPopupMode(QToolButton::InstantPopup);
    add->setMenu(pmAddElement);
    bar->addWidget(add);
    bar->addActions({acCommentInsert, acElementDelete});
    return bar;
}

QToolBar *TXmlDBViewForm::newAttributeBar()
{
    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("tbarAttribute"));
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addActions({acAttributeAdd, acAttributeDelete, acAttributeUp, acAttributeDown});
    return bar;
}

// The tree with its bar goes on the left of a splitter; on the right, the attribute list and the
// source pane share the extra height equally, both having stretch 1. The notice spans both sides
// above the splitter, under the menu bar.
void TXmlDBViewForm::layOut()
{
    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("pnLeft"));
    auto *l = new QVBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    auto *elements = new QLabel(QStringLiteral("Elements"));
    elements->setBuddy(stXmlTree);
    l->addWidget(elements);
    l->addWidget(newElementBar());
    l->addWidget(stXmlTree);
    auto *right = new QWidget;
    right->setObjectName(QStringLiteral("pnRight"));
    auto *r = new QVBoxLayout(right);
    r->setContentsMargins(0, 0, 0, 0);
    auto *attributes = new QLabel(QStringLiteral("Attributes"));
    attributes->setBuddy(stAttributes);
    auto *source = new QLabel(QStringLiteral("Element Source"));
    source->setBuddy(mmXMLSource);
    r->addWidget(attributes);
    r->addWidget(stAttributes, 1);
    r->addWidget(newAttributeBar());
    r->addWidget(source);
    r->addWidget(mmXMLSource, 1);
    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(right);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(mnuMain);
    layout->addWidget(m_notice);
    layout->addWidget(splitter, 1);
}

void TXmlDBViewForm::wireViews()
{
    // A tree click goes through treeCurrentChanged, which may first have to apply typed source.
    connect(stXmlTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { treeCurrentChanged(current); });
    connect(stAttributes->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_editor->SetAttributeRow(current.row()); });
    // The document is written to the field first, then the pane is refilled from it, which also
    // clears the dirty mark.
    connect(m_editor, &TXmlEditor::XmlChanged, this, [this] {
        writeBack();
        showSource();
    });
    // A rebuilt tree has lost its selection; the editor's current node is selected in it again.
    connect(m_editor->TreeModel(), &QAbstractItemModel::modelReset, this, [this] { restoreCurrent(); });
    connect(m_editor->AttributeModel(), &QAbstractItemModel::modelReset, this, [this] { showAttributeRow(); });
    // Shown once the tree or list has finished its edit, not from inside it.
    connect(
        m_editor, &TXmlEditor::EditRefused, this, [this](const QString &message) { tell(message); },
        Qt::QueuedConnection);
    // textChanged also fires when showSource fills the pane; sourceEdited tells the two apart
    // through m_sourceShown.
    connect(mmXMLSource, &QPlainTextEdit::textChanged, this, [this] { sourceEdited(); });
}

// Parented to the form, which owns every action made here.
QAction *TXmlDBViewForm::action(const QString &name, const QString &text)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    return a;
}

void TXmlDBViewForm::buildActions()
{
    acElementUp = action(QStringLiteral("acElementUp"), QStringLiteral("Move Up"));
    acElementDown = action(QStringLiteral("acElementDown"), QStringLiteral("Move Down"));
    acElementInsertBefore = action(QStringLiteral("acElementInsertBefore"), QStringLiteral("Before Node"));
    acElementInsertAfter = action(QStringLiteral("acElementInsertAfter"), QStringLiteral("After Node"));
    acElementInsertSub = action(QStringLiteral("acElementInsertSub"), QStringLiteral("As Sub Node"));
    acCommentInsert = action(QStringLiteral("acCommentInsert"), QStringLiteral("Insert Comment"));
    acElementDelete = action(QStringLiteral("acElementDelete"), QStringLiteral("Delete Element"));
    // A widget-only shortcut fires only while a widget holding the action has the focus; the tree
    // holds this one and the attribute list holds acAttributeDelete, so one key serves both.
    acElementDelete->setShortcut(Qt::Key_Delete);
    acElementDelete->setShortcutContext(Qt::WidgetShortcut);
    acAttributeAdd = action(QStringLiteral("acAttributeAdd"), QStringLiteral("Add Attribute"));
    acAttributeDelete = action(QStringLiteral("acAttributeDelete"), QStringLiteral("Delete Attribute"));
    acAttributeDelete->setShortcut(Qt::Key_Delete);
    acAttributeDelete->setShortcutContext(Qt::WidgetShortcut);
    acAttributeUp = action(QStringLiteral("acAttributeUp"), QStringLiteral("Move Up"));
    acAttributeDown = action(QStringLiteral("acAttributeDown"), QStringLiteral("Move Down"));
    acAddComment = action(QStringLiteral("acAddComment"), QStringLiteral("Add Comment..."));
    acAddStyleSheet = action(QStringLiteral("acAddStyleSheet"), QStringLiteral("Add Stylesheet..."));
    acSingleNodeAsAttrib =
        action(QStringLiteral("acSingleNodeAsAttrib"), QStringLiteral("Single elements as attributes"));
    acHideSingleNodes = action(QStringLiteral("acHideSingleNodes"), QStringLiteral("Hide single elements"));
    acReadableNames = action(QStringLiteral("acReadableNames"), QStringLiteral("Readable names for nodes"));
    acOutputReadable = action(QStringLiteral("acOutputReadable"), QStringLiteral("Output in readable format"));
    acApplySource = action(QStringLiteral("acApplySource"), QStringLiteral("Apply Source"));
    acApplySource->setShortcut(Qt::CTRL | Qt::Key_Return);
    acApplySource->setShortcutContext(Qt::WidgetShortcut);
    for (QAction *a : {acSingleNodeAsAttrib, acHideSingleNodes, acReadableNames, acOutputReadable})
        a->setCheckable(true);
    // Checked before its handler is connected below, so this sends nothing to the editor.
    acReadableNames->setChecked(true);

    // Ctrl+Return with nothing typed does nothing. After a successful apply the pane is refilled,
    // so the cursor is put back at its old position, clamped because characterCount counts one
    // closing paragraph separator. For example, with the cursor at 180 and a new source of 100
    // characters, characterCount is 101 and the cursor goes to 100, the end.
    GuardedConnect(acApplySource, &QAction::triggered, this, [this] {
        if (!m_sourceDirty)
            return;
        const int position = mmXMLSource->textCursor().position();
        if (!applySource())
            return;
        QTextCursor cursor = mmXMLSource->textCursor(); // the user goes on where they were
        cursor.setPosition(qMin(position, mmXMLSource->document()->characterCount() - 1));
        mmXMLSource->setTextCursor(cursor);
    });
    editCommand(acElementUp, [this] { m_editor->MoveElement(-1); });
    editCommand(acElementDown, [this] { m_editor->MoveElement(1); });
    // Shared by the three insert places; a refusal with no message stays silent.
    const auto insert = [this](TXmlInsertPlace place) {
        QString message;
        if (!m_editor->InsertElement(place, &message) && !message.isEmpty())
            tell(message);
    };
    editCommand(acElementInsertBefore, [insert] { insert(TXmlInsertPlace::Before); });
    editCommand(acElementInsertAfter, [insert] { insert(TXmlInsertPlace::After); });
    editCommand(acElementInsertSub, [insert] { insert(TXmlInsertPlace::Sub); });
    editCommand(acCommentInsert, [this] { m_editor->InsertComment(); });
    editCommand(acElementDelete, [this] { m_editor->DeleteElement(); });
    editCommand(acAttributeAdd, [this] { m_editor->AddAttribute(); });
    editCommand(acAttributeDelete, [this] { m_editor->DeleteAttribute(); });
    editCommand(acAttributeUp, [this] { m_editor->MoveAttribute(-1); });
    editCommand(acAttributeDown, [this] { m_editor->MoveAttribute(1); });
    editCommand(acAddComment, [this] {
        bool ok = false;
        const QString text = Prompt()->InputText(this, QStringLiteral("Add a comment"), QStringLiteral("Comment:"),
                                                 m_editor->DocumentComment(), &ok);
        QString message;
        // The comment is set only when the prompt reports ok.
        if (ok && !m_editor->SetDocumentComment(text, &message) && !message.isEmpty())
            tell(message);
    });
    editCommand(acAddStyleSheet, [this] {
        bool ok = false;
        const QString text =
            Prompt()->InputText(this, QStringLiteral("Add stylesheet string"), QStringLiteral("Stylesheet string:"),
                                m_editor->StylesheetPreset(), &ok);
        QString message;
        if (ok && !m_editor->SetStylesheet(text, &message) && !message.isEmpty())
            tell(message);
    });
    GuardedConnect(acSingleNodeAsAttrib, &QAction::toggled, this,
                   [this] { m_editor->SetSingleElementsAsAttributes(acSingleNodeAsAttrib->isChecked()); });
    GuardedConnect(acHideSingleNodes, &QAction::toggled, this,
                   [this] { m_editor->SetHideSingleElements(acHideSingleNodes->isChecked()); });
    GuardedConnect(acReadableNames, &QAction::toggled, this,
                   [this] { m_editor->SetReadableNames(acReadableNames->isChecked()); });
    // Switching to readable output first checks that the whole document can be written that way.
    // If not, the check is taken back under a signal blocker, so this handler does not run again
    // for the unchecking, and the output mode stays as it was. Unchecking always goes to compact.
    GuardedConnect(acOutputReadable, &QAction::toggled, this, [this] {
        if (acOutputReadable->isChecked() && m_editor->IsLoaded()
            && !m_editor->Doc().ReadableFits(m_editor->Doc().Root())) {
            const QSignalBlocker block(acOutputReadable);
            acOutputReadable->setChecked(false);
            tell(QStringLiteral("This document is nested too deeply to be written in readable format."));
            return;
        }
        m_editor->SetOutput(acOutputReadable->isChecked() ? TXmlOutput::Readable : TXmlOutput::Compact);
    });
}

// Each command that changes the document goes through here, so typed source is never lost under a
// refill.
void TXmlDBViewForm::editCommand(QAction *action, const std::function<void()> &command)
{
    GuardedConnect(action, &QAction::triggered, this, [this, command] {
        // A command refills the source pane: what was typed there goes in
        // first, or the command waits until it can.
        if (m_sourceDirty && !applySource())
            return;
        command();
    });
}

QString TXmlDBViewForm::GetFileFilter() const
{
    return QStringLiteral("Xml file (*.xml)|*.xml");
}

// UnbindField drops the old connection and empties the editor before the new link is taken. A
// change that writeBack itself makes arrives while m_updating is set and does not reload the
// value. loadValue runs even with no link, and then shows an empty, locked view.
void TXmlDBViewForm::BindField(TFieldDataLink *link)
{
    UnbindField();
    TDBViewForm::BindField(link);
    if (link)
        m_changed = connect(link, &TFieldDataLink::dataChanged, this, [this] {
            if (!m_updating)
                loadValue();
        });
    loadValue();
}

// Loads empty bytes into the editor, so the views, the notice and the pane hold nothing from the
// old value.
void TXmlDBViewForm::UnbindField()
{
    disconnect(m_changed);
    m_editor->Load(QByteArray());
    m_loadError.clear();
    m_notice->Say(QString());
    showSource();
}

void TXmlDBViewForm::SaveFieldToFile()
{
    // Typed source is applied first, so the file gets what the pane shows; if it is refused,
    // nothing is saved.
    if (m_sourceDirty && !applySource())
        return;
    TDBViewForm::SaveFieldToFile();
}

void TXmlDBViewForm::ApplyChanges()
{
    // Called when the value is left (the editor closed, another record or
    // tab): source refused before goes unsaid, its box said so.
    if (m_sourceDirty && mmXMLSource->toPlainText() != m_refused)
        applySource(true);
}

// The value is locked when there is no link or it cannot be modified. An inactive or null field
// loads as empty bytes. A failed load keeps the editor's reason, or a general one when the editor
// gives none, and showSource puts it in the pane.
void TXmlDBViewForm::loadValue()
{
    TFieldDataLink *link = DataLink();
    lock(!link || !link->CanModify());
    m_loadError.clear();
    if (!m_editor->Load(link && link->Active() && !link->IsNull() ? link->AsBytes() : QByteArray(), &m_loadError))
        m_loadError = m_loadError.isEmpty() ? QStringLiteral("The value cannot be read as XML.") : m_loadError;
    else
        m_loadError.clear();
    // A new value may warn once more about characters lost on saving.
    m_lossWarned = false;
    const QString fault = m_editor->Doc().Fault();
    if (!fault.isEmpty())
        lock(true); // written back, it would lose or change what the view cannot hold
    m_notice->Say(
        fault.isEmpty()
            ? QString()
            : QStringLiteral("This value is not one well-formed XML document: %1. It is shown read-only.").arg(fault));
    // Only the top-level items are opened, so their children can be seen.
    stXmlTree->expandToDepth(0);
    showSource();
}

void TXmlDBViewForm::lock(bool on)
{
    // A value that may not change takes no edit at all: an edit shown and
    // then dropped would tell the user it was kept.
    m_editor->SetReadOnly(on);
    for (QAction *a : {acElementUp, acElementDown, acElementInsertBefore, acElementInsertAfter, acElementInsertSub,
                       acCommentInsert, acElementDelete, acAttributeAdd, acAttributeDelete, acAttributeUp,
                       acAttributeDown, acAddComment, acAddStyleSheet, acApplySource})
        a->setEnabled(!on);
    // The button's menu items are already disabled above; the button itself is not an action.
    tbElementAdd->setEnabled(!on);
}

// Writes only when a link can be modified and a document is loaded. The scope guard clears
// m_updating on every way out, so the field's change signal from SetBytes is not taken for a new
// value.
void TXmlDBViewForm::writeBack()
{
    TFieldDataLink *link = DataLink();
    if (!link || !m_editor->IsLoaded() || !link->CanModify())
        return;
    m_updating = true;
    const auto done = qScopeGuard([this] { m_updating = false; });
    // Edits are refused before they reach a place the encoding cannot hold;
    // should one get there all the same, the user hears of it before the write.
    if (const TXmlReaderFault fault = m_editor->Doc().CheckWhole(); !fault.Ok()) {
        // Each edit is checked before it is made; should one get through
        // all the same, it is not stored, and the view shows the value again.
        const QString message = QStringLiteral("The edit is not written: the document would not be well-formed: %1.")
                                    .arg(fault.Described());
        // Deferred, since writeBack runs inside the editor's XmlChanged: the message and the
        // reload come after the editor has finished its change.
        QTimer::singleShot(0, this, [this, message] {
            tell(message);
            loadValue();
        });
        return;
    }
    bool lost = false;
    const QByteArray bytes = m_editor->Doc().Save(&lost);
    if (lost && !m_lossWarned) {
        m_lossWarned = true; // once per value
        Prompt()->Message(
            this, TPromptKind::Warning, QStringLiteral("Warning"),
            QStringLiteral("WARNING: Some characters in this unicode XML document cannot be converted to the\n"
                           "internal Ansi representation. Do NOT save the XML document under the same name if you\n"
                           "want to preserve the original unicode characters."));
    }
    // When the field cannot enter edit mode, nothing is stored, although the loss warning may
    // already have been shown.
    if (!link->Edit())
        return;
    link->SetBytes(bytes);
    link->SetModified();
}

// The clicked node is kept as a pugi node, because the index belongs to the tree that the apply
// rebuilds. The walk from the clicked node up through its parents finds whether it lies inside the
// current element: with the current element a holding b, a click on b while a's source is dirty
// meets a as b's parent, so inside is true and the new a stays selected.
void TXmlDBViewForm::treeCurrentChanged(const QModelIndex &current)
{
    // The rest of the click that applied the source below acts on the old
    // tree's indexes; the element chosen below is selected again after it.
    if (m_reselecting)
        return;
    if (m_sourceDirty) {
        // Typed source goes in first. Applying rebuilds the tree, so the
        // index is taken as its node; one inside the element being replaced
        // goes with it, and the new element stays selected. Source the
        // document did not take stays in the pane with its element, and the
        // refusal has said why.
        const pugi::xml_node target = TXmlTreeModel::NodeOf(current);
        bool inside = false;
        for (pugi::xml_node n = target; n && !inside; n = n.parent())
            inside = n == m_editor->CurrentNode();
        // A refusal has just been told on leaving the pane for this same click: the source is not
        // applied again.
        const bool applied = !m_refusedOnLeaving && applySource();
        m_refusedOnLeaving = false;
        if (applied && !inside && target) {
            m_editor->SetCurrentNode(target);
            showSource();
        }
        // Selects at once, then again once the click has finished; m_reselecting drops the
        // selection changes that the rest of the click sends in between.
        restoreCurrent();
        m_reselecting = true;
        QTimer::singleShot(0, this, [this] {
            m_reselecting = false;
            restoreCurrent();
        });
        return;
    }
    m_editor->SetCurrent(current);
    showSource();
}

// Does nothing when the current node has no index in the tree model. Its ancestors are expanded so
// it can be seen, and the selection model's signals are blocked, so selecting does not come back
// through treeCurrentChanged.
void TXmlDBViewForm::restoreCurrent()
{
    const QModelIndex index = m_editor->TreeModel()->IndexOf(m_editor->CurrentNode());
    if (!index.isValid())
        return;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        stXmlTree->expand(p);
    const QSignalBlocker block(stXmlTree->selectionModel());
    stXmlTree->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TXmlDBViewForm::showAttributeRow()
{
    // A refilled list has lost its selection: the commands must act on the
    // row it shows selected, or on none.
    QItemSelectionModel *selection = stAttributes->selectionModel();
    // An attribute index with no row in the model, past the end or negative, leaves the editor
    // with no attribute row.
    const QModelIndex row = m_editor->AttributeModel()->index(m_editor->AttributeIndex(), 0);
    if (row.isValid())
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        m_editor->SetAttributeRow(-1);
}

// The pane shows one of three things: the load error in parentheses, the element's source
// unwrapped, or a wrapped note giving the size in the locale's number format, for example
// 5,000,000 characters in an English locale. The pane is editable only for an element that fits,
// and only when the editor is not read-only.
void TXmlDBViewForm::showSource()
{
    const pugi::xml_node current = m_editor->CurrentNode();
    // Only an element can be read back from its source.
    bool editable = current && current.type() == pugi::node_element;
    QString text;
    bool notice = true; // a sentence about the value wraps; source lines do not
    if (!m_editor->IsLoaded() && !m_loadError.isEmpty()) {
        text = '(' + m_loadError + ')'; // why the view is empty
    } else {
        const QByteArray source = m_editor->CurrentSourceUtf8();
        qsizetype units = 0;
        if (SourceFits(source, &units)) {
            text = QString::fromUtf8(source);
            notice = false;
        } else {
            text = QStringLiteral("(The source of this element is too large to show here: %1 characters. "
                                  "Select an element further down to see and edit its source.)")
                       .arg(QLocale().toString(units));
            editable = false;
        }
    }
    // m_sourceShown is set only around setPlainText, so the textChanged it sends does not count as
    // typing.
    m_sourceShown = true;
    mmXMLSource->setLineWrapMode(notice ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    mmXMLSource->setPlainText(text);
    m_sourceShown = false;
    // The pane now matches the document, so nothing is dirty and no refusal is pending.
    m_sourceDirty = false;
    m_refused.reset();
    mmXMLSource->setReadOnly(!editable || m_editor->ReadOnly());
}

void TXmlDBViewForm::sourceEdited()
{
    // Applied when the user leaves the pane or asks (Ctrl+Return): text
    // typed halfway is not XML yet, and refilling the pane would move the
    // cursor under the user's hands.
    if (!m_sourceShown)
        m_sourceDirty = true;
}

// A refusal keeps the typed text in m_refused, so that ApplyChanges does not tell it a second
// time. On success, showSource refills the pane from the document and clears the dirty mark.
bool TXmlDBViewForm::applySource(bool leaving)
{
    QString message;
    const QString typed = mmXMLSource->toPlainText();
    if (!m_editor->ApplySource(typed, &message)) {
        // The typed text stays in the pane to be mended; the document is unchanged.
        m_refused = typed;
        tell((message.isEmpty() ? QStringLiteral("The source cannot be applied: no element is selected.") : message)
             + '\n'
             + (leaving ? QStringLiteral("The typed source is dropped.")
                        : QStringLiteral("The typed source stays in the pane until you mend it; leaving the value "
                                         "(closing the editor, another record or tab) drops it.")));
        return false;
    }
    showSource();
    return true;
}

bool TXmlDBViewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mmXMLSource && event->type() == QEvent::FocusOut && m_sourceDirty) {
        // A popup, the menu bar or another window taking the focus is no
        // leaving: a command chosen there applies the source itself.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Any other loss of focus, such as a click in the tree or on another control, applies the
        // source inside Guard.
        if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason && reason != Qt::ActiveWindowFocusReason)
            Guard([this] {
                if (applySource())
                    return;
                // Only for the click under way, which may go on to select another element.
                m_refusedOnLeaving = true;
                // Cleared on the next turn of the event loop, once the click has been handled.
                QTimer::singleShot(0, this, [this] { m_refusedOnLeaving = false; });
            });
    }
    // The event always goes on to the base class; the filter only watches.
    return TDBViewForm::eventFilter(watched, event);
}

void TXmlDBViewForm::tell(const QString &message)
{
    Guard([&] { Prompt()->Message(this, TPromptKind::Warning, kTitle, message); });
}

void RegisterXmlDBViewForm()
{
    // Registers a factory so that the Xml view class opens this form.
    RegisterDBViewForm(ViewClass::Xml, [](QWidget *parent) { return new TXmlDBViewForm(parent); });
}
