/*
 * A SQL window: an editor with line numbers and highlighting, a side tool bar, a results area
 * showing either the data grid or a message memo, and a status bar. Running takes one of two
 * paths: text starting with "select" opens as one query in DataSetSql, and anything else is split
 * into statements run one by one, the last through DataSetSql so that any rows it returns still
 * reach the grid. Both paths close DataSetSql before new text runs and record the time in
 * ElapsedMs. The window's connection is fixed at construction, and the string, byte and LOB cell
 * editors are deleted explicitly.
 */
#include "ui/sqlwindow/USqlForm.h"

#include "data/UDataSet.h"
#include "db/UDBObjectFactory.h"
#include "gui/UBusyCursor.h"
#include "gui/UCommandGuard.h"
#include "gui/ULineNumberEditor.h"
#include "gui/UPromptService.h"
#include "gui/USqlHighlighter.h"
#include "lob/ULobObjectFactory.h"
#include "lob/UVarnell.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "platform/dac/UniSqlText.h"
#include "shell/UFileUtil.h"
#include "ui/fieldeditor/UBinaryEditor.h"
#include "ui/fieldeditor/UStringEditor.h"
#include "ui/fieldeditor/UTessaly.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kSqlFilter = QStringLiteral("Sql file (*.sql)|*.sql");

TUniConnection *CurrentConnection()
{
    // Used only when the constructor gets no connection; it throws while the application has no
    // database object factory, so constructing without a connection then fails.
    TVarnell *app = TVarnell::VarnellInstance();
    if (!app->DBObjectFactory)
        throw Exception(QStringLiteral("No database connection"));
    return app->DBObjectFactory->GetConnection();
}

QAction *MakeAction(QWidget *owner, const QString &name, const QString &text, const QIcon &icon)
{
    auto *action = new QAction(icon, text, owner);
    action->setObjectName(name);
    return action;
}

} // namespace

QIcon TSqlForm::textIcon(const QString &text)
{
    // Draws a glyph, such as the word-wrap arrow, as a 16x16 icon on a transparent background, in
    // 14-pixel bold text centred, for actions that have no standard icon.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

TSqlForm::TSqlForm(TUniConnection *connection, QWidget *parent)
    : QWidget(parent), m_connection(connection ? connection : CurrentConnection())
{
    setObjectName(QStringLiteral("SqlForm"));
    setWindowTitle(QStringLiteral("Query"));
    QStyle *style = QApplication::style();

    actRunSql =
        MakeAction(this, QStringLiteral("actRunSql"), QStringLiteral("Run"), style->standardIcon(QStyle::SP_MediaPlay));
    actRunSql->setToolTip(QStringLiteral("Execute"));
    // F8 and F5 both run the SQL; WidgetWithChildrenShortcut limits the keys to this window and
    // its children, so several open SQL windows do not compete for them.
    actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    actRunSql->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actRunSql);
    actClear = MakeAction(this, QStringLiteral("actClear"), QStringLiteral("Clear"),
                          style->standardIcon(QStyle::SP_DialogResetButton));
    actClear->setToolTip(QStringLiteral("Clear Text"));
    GuardedConnect(actRunSql, &QAction::triggered, this, [this] { actRunSqlExecute(); });
    GuardedConnect(actClear, &QAction::triggered, this, [this] { actClearExecute(); });

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setOrientation(Qt::Vertical);
    ToolBar2->setIconSize(QSize(16, 16));
    tbLoad = MakeAction(this, QStringLiteral("tbLoad"), QStringLiteral("Open Sql File"),
                        style->standardIcon(QStyle::SP_DialogOpenButton));
    tbSave = MakeAction(this, QStringLiteral("tbSave"), QStringLiteral("Save Sql"),
                        style->standardIcon(QStyle::SP_DialogSaveButton));
    // The tool bar's Clear and Run are the very same actions as actClear and actRunSql, so their
    // shortcuts, tooltips and enabled state are shared.
    tbClear = actClear;
    tbRun = actRunSql;
    btnWrap =
        MakeAction(this, QStringLiteral("btnWrap"), QStringLiteral("Word Wrap"), textIcon(QStringLiteral("\u21B5")));
    btnWrap->setCheckable(true);
    GuardedConnect(tbLoad, &QAction::triggered, this, [this] { tbLoadClick(); });
    GuardedConnect(tbSave, &QAction::triggered, this, [this] { tbSaveClick(); });
    GuardedConnect(btnWrap, &QAction::triggered, this, [this] { btnWrapClick(); });
    for (QAction *a : {tbLoad, tbSave, tbClear, tbRun, btnWrap})
        ToolBar2->addAction(a);

    edtSql = new TLineNumberEditor(this);
    edtSql->setObjectName(QStringLiteral("edtSql"));
    edtSql->setAccessibleName(QStringLiteral("SQL"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(10);
    edtSql->setFont(mono);
    SynSQLSyn1 = new TSqlHighlighter(edtSql->document());
    // A larger paste is refused with a message (such a script runs with sql=).
    edtSql->SetPasteLimits(kSqlPasteChars, kSqlPasteLine);

    // buildGrid has to run here, because pnlGrid is put into the results layout below.
    buildGrid();

    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    memInfo = new QPlainTextEdit(pnlInfo);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setAccessibleName(QStringLiteral("Messages"));
    memInfo->setReadOnly(true);
    memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *infoLayout = new QVBoxLayout(pnlInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(memInfo);

    auto *results = new QWidget(this);
    auto *resultLayout = new QVBoxLayout(results);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->addWidget(pnlGrid);
    resultLayout->addWidget(pnlInfo);

    Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->addWidget(edtSql);
    Splitter2->addWidget(results);
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    // The editor starts at 150 px and the results at 345 px; when the window resizes, only the
    // results pane grows (stretch 0 against 1).
    Splitter2->setSizes({150, 345});

    SqlStatusBar = new QStatusBar(this);
    SqlStatusBar->setObjectName(QStringLiteral("SqlStatusBar"));
    SqlStatusBar->setSizeGripEnabled(false);
    StatusPanel = new QLabel(SqlStatusBar);
    StatusPanel->setMinimumWidth(50);
    SqlStatusBar->addWidget(StatusPanel);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(ToolBar2);
    body->addWidget(Splitter2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(SqlStatusBar);

    bindGrid();

    StringCellEditor = new TStringEditor(this);
    BytesCellEditor = new TBinaryEditor(this);
    LobCellEditor = new TTessaly(this);

    // The window starts with the grid visible and the message memo hidden.
    ShowGrid();
    resize(702, 495);
}

TSqlForm::~TSqlForm()
{
    // The editors' windows go before the data set they may still show.
    delete LobCellEditor;
    delete BytesCellEditor;
    delete StringCellEditor;
}

void TSqlForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    edtSql->setFocus();
}

void TSqlForm::closeEvent(QCloseEvent *event)
{
    // If CloseQuery refuses, the close event is ignored, and the window stays with its data set
    // still open.
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    DataSetSql->Close();
    QWidget::closeEvent(event);
}

TLobObjectFactory *TSqlForm::lobFactory() const
{
    // Lookup order: the member, then the application's factory, then one static fallback shared by
    // every window. An Exception thrown during the application lookup is swallowed and also leads
    // to the fallback.
    if (m_lobFactory)
        return m_lobFactory;
    try {
        if (TLobObjectFactory *f = TVarnell::VarnellInstance()->LobObjectFactory.get())
            return f;
    } catch (const Exception &) {
    }
    static TLobObjectFactory fallback;
    return &fallback;
}

void TSqlForm::SetSqlText(const QString &text)
{
    // Access names stay in their brackets: a bare name with a blank or a
    // keyword ("Order Details", "Order") would not parse.
    edtSql->setPlainText(text);
}

void TSqlForm::SetSqlFileText(const QString &text)
{
    edtSql->setPlainText(text);
}

QString TSqlForm::GetSqlText() const
{
    // A line break at the very end ends the last line; it starts no new one.
    QString text;
    // Each kept line gets a trailing "\n": "a\nb\n" has blocks "a", "b", "" and gives "a\nb\n";
    // "a\nb" gives "a\nb\n" as well. An empty document is one empty last block and gives "".
    const QTextBlock last = edtSql->document()->lastBlock();
    for (QTextBlock b = edtSql->document()->firstBlock(); b.isValid(); b = b.next()) {
        if (b == last && b.text().isEmpty())
            break;
        text += b.text() + u'\n';
    }
    return text;
}

void TSqlForm::actClearExecute()
{
    edtSql->clear();
}

void TSqlForm::btnWrapClick()
{
    edtSql->SetWordWrap(btnWrap->isChecked());
}

void TSqlForm::tbLoadClick()
{
    const QString fileName =
        Prompt()->OpenFile(this, QStringLiteral("Open"), QString(), kSqlFilter, QStringLiteral("sql"));
    // An empty file name, as from a cancelled dialog, leaves the editor untouched.
    if (fileName.isEmpty())
        return;
    // Read as the main window's Open Sql reads; shown as it is, no bracket stripping.
    SetSqlFileText(LoadTextFromFile(fileName).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void TSqlForm::tbSaveClick()
{
    const QString fileName =
        Prompt()->SaveFile(this, QStringLiteral("Save As"), QString(), kSqlFilter, QStringLiteral("sql"));
    if (fileName.isEmpty())
        return;
    // Written as the main window's Save Sql writes it.
    SaveWholeFile(fileName, WithCrLfLineEnds(GetSqlText()).toLocal8Bit());
}

void TSqlForm::ShowGrid()
{
    pnlInfo->hide();
    pnlGrid->show();
}

void TSqlForm::ShowInfo()
{
    pnlGrid->hide();
    pnlInfo->show();
}

QString TSqlForm::selectedOrWhole() const
{
    const QTextCursor cursor = edtSql->textCursor();
    // selectedText returns paragraph and line separators instead of newlines; they are turned back
    // into "\n" so that statement splitting and the driver see normal line breaks. Without a
    // selection the whole text runs.
    if (cursor.hasSelection())
        return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return edtSql->toPlainText();
}

void TSqlForm::setMemoColour(const QColor &colour)
{
    QPalette pal = memInfo->palette();
    // The colour applies to the whole memo, not per line, so one error turns all of its text red.
    pal.setColor(QPalette::Text, colour);
    memInfo->setPalette(pal);
}

void TSqlForm::actRunSqlExecute()
{
    // The query is closed to run the text: a changed row is settled first.
    if (!settleRowBeforeClose())
        return;
    QElapsedTimer timer;
    timer.start();
    // Reset first, so a select that fails to open leaves ElapsedMs at 0.
    ElapsedMs = 0;
    const QString text = selectedOrWhole();
    StatusPanel->clear();
    memInfo->clear();
    setMemoColour(Qt::black);
    // For example, "  SELECT * FROM t" is trimmed and lowered, starts with "select", and takes the
    // grid path; "with x as (...) select ..." takes the script path.
    if (text.trimmed().toLower().startsWith(QStringLiteral("select"))) {
        ShowGrid();
        OpenQuery();
        // When opening fails, OpenQuery has already switched to the memo with the error, so
        // columns are set up only for a real result.
        if (DataSetSql->IsQuery()) {
            SetupResultColumns();
            ElapsedMs = double(timer.elapsed());
        }
        return;
    }
    // RunScript returns true only when the last statement produced rows in DataSetSql.
    const bool rows = RunScript();
    ElapsedMs = double(timer.elapsed());
    if (rows) {
        ShowGrid();
        SetupResultColumns();
        setCaptionFromText();
        return;
    }
    ShowInfo();
    // For example, ElapsedMs 1234 appends "1.234 seconds. " in a locale whose decimal separator is
    // ".".
    memInfo->appendPlainText(ElapsedText(ElapsedMs));
}

QString TSqlForm::ElapsedText(double ms, const QLocale &locale)
{
    // General float text: the locale's decimal separator, never a group separator.
    QLocale plain = locale;
    // With the group separator off, 1234.5 seconds reads "1234.5" and not "1,234.5";
    // FloatingPointShortest gives the shortest text that reads back as the same double.
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(ms / 1000.0, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" seconds. ");
}

void TSqlForm::setCaptionFromText()
{
    // The caption is built from the editor's first line, even when only a selection was run.
    setWindowTitle(QStringLiteral("Query - ") + edtSql->document()->firstBlock().text());
}

void TSqlForm::openQueryText(const QString &sql)
{
    TBusyCursor busy;
    // Grid repaints are suspended while the data set opens, and the scope guard turns them back on
    // even when Open throws.
    grdData->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { grdData->setUpdatesEnabled(true); });
    DataSetSql->SetSQL(sql);
    DataSetSql->Open();
}

void TSqlForm::OpenQuery(const QString &text)
{
    // Closing first means a failed open leaves the data set closed instead of still showing the
    // old rows.
    DataSetSql->Close();
    QString sql = text.isEmpty() ? selectedOrWhole().trimmed() : text;
    // A comment after the final ";" would reach the driver as a second statement.
    if (!sql.endsWith(u';')) {
        // When the splitter finds exactly one statement, that statement replaces the text; with
        // several statements the text is kept as it is.
        if (const QStringList one = SplitSqlScript(sql, m_connection->ScriptDialect()); one.size() == 1)
            sql = one.first();
    }
    // Only one trailing ";" is chopped, so text ending in ";;" still ends in ";".
    if (sql.endsWith(u';'))
        sql.chop(1);
    try {
        openQueryText(sql);
    } catch (const Exception &e) {
        ShowInfo();
        memInfo->appendPlainText(e.message());
        setMemoColour(Qt::red);
    }
    setCaptionFromText();
}

void TSqlForm::scriptError(const QString &message)
{
    memInfo->appendPlainText(message);
    // The empty line separates the error from the elapsed-time line that actRunSqlExecute appends
    // after RunScript returns false.
    memInfo->appendPlainText(QString());
    setMemoColour(Qt::red);
}

bool TSqlForm::RunScript()
{
    const QString text = selectedOrWhole();
    TBusyCursor busy;
    ShowInfo();
    DataSetSql->Close();
    // Statements are split by the connection's script dialect.
    const QStringList statements = SplitSqlScript(text, m_connection->ScriptDialect());
    // Each statement runs once; the last runs in the query, so rows it
    // returns are shown without running it again.
    for (qsizetype i = 0; i < statements.size(); ++i) {
        try {
            // Every statement before the last runs in a temporary TUniQuery on the same
            // connection, and any rows it returns are not shown.
            if (i == statements.size() - 1) {
                openQueryText(statements.at(i));
                return DataSetSql->IsQuery();
            }
            TUniQuery query(m_connection);
            query.SetSQL(statements.at(i));
            query.ExecuteText();
        } catch (const Exception &e) {
            scriptError(e.message());
            return false;
        }
    }
    // Reached only when the splitter returns no statements, so there is nothing to show in the
    // grid.
    return false;
}
