#pragma once
// The SQL window: an SQL editor, a result grid over the query and a message
// pane. A text starting "select" opens as a query in the grid; anything
// else runs as a script whose messages go to the pane, and whose last
// statement, when it returns rows, fills the grid. A click on a large
// object or the "..." of a string or bytes cell opens the field editor.
#include <QLocale>
#include <QWidget>
#include <functional>

class QAction;
class QIcon;
class QKeyEvent;
class QLabel;
class QModelIndex;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolBar;
class TBinaryEditor;
class TDataGridModel;
class TDataSet;
class TDataSource;
class TFieldEditor;
class TLineNumberEditor;
class TLobObjectFactory;
class TSqlGridDelegate;
class TSqlHighlighter;
class TStringEditor;
class TTessaly;
class TUniConnection;

class TSqlForm : public QWidget {
    Q_OBJECT
public:
    // On the given connection; nullptr: the application's current one.
    explicit TSqlForm(TUniConnection *connection = nullptr, QWidget *parent = nullptr);
    ~TSqlForm() override;

    TUniConnection *Connection() const { return m_connection; }
    // Gives the large-object pictures; nullptr: the application's.
    void SetLobObjectFactory(TLobObjectFactory *factory) { m_lobFactory = factory; }

    // Puts SQL into the editor; on Access "[" and "]" are removed (View/Edit Data).
    void SetSqlText(const QString &text);
    // Puts a loaded file's text into the editor unchanged.
    void SetSqlFileText(const QString &text);
    QString GetSqlText() const;

    void actRunSqlExecute();
    void actClearExecute();
    // Whether the window may close: a changed row is posted, dropped or kept
    // as the user answers "Save Changes?". Closing the window asks it too;
    // the main window asks every window before it closes any of them.
    bool CloseQuery();
    // CloseQuery in two steps, for closing many windows: the question is
    // asked and a Yes posted, but a No is left to DropChanges, so that a
    // Cancel given to another window later still keeps this row.
    enum class TCloseAnswer {
        Close, // nothing left to settle
        Drop,  // "No": DropChanges before closing
        Stay   // "Cancel", or the post or the typed text failed (and said so)
    };
    TCloseAnswer AskToClose();
    void DropChanges();
    void tbLoadClick();
    void tbSaveClick();
    void btnWrapClick();
    // Opens the text (empty: the trimmed selection or whole text) as a query.
    void OpenQuery(const QString &text = QString());
    // Runs the selection or whole text as a script; true when its last
    // statement left rows in the query.
    bool RunScript();
    void SetupResultColumns();
    void ShowGrid();
    void ShowInfo();

    // The picture of a grid cell: -1 none, 0 empty, 1 BLOB ... 5 TEXT.
    int LobPictureIndex(const QModelIndex &index) const;
    bool HasCellButton(const QModelIndex &index) const;
    // The cell's field editor (large object, string or bytes).
    void grdDataCellClick(const QModelIndex &index);
    void OnTextClick(const QModelIndex &index);
    void OnBinaryClick(const QModelIndex &index);
    // The field editor a key opens on a cell, nullptr when the key does not:
    // Enter or F2 on a large-object or bytes cell, Ctrl+Enter (the "..."
    // button) on a string, bytes or large-object cell.
    TFieldEditor *CellEditorForKey(const QModelIndex &index, int key, Qt::KeyboardModifiers modifiers) const;

    double ElapsedMs = 0;
    // The message after a run without rows: "<seconds> seconds. ".
    static QString ElapsedText(double ms, const QLocale &locale = QLocale());

    QToolBar *ToolBar2 = nullptr;
    QAction *tbLoad = nullptr;
    QAction *tbSave = nullptr;
    QAction *tbClear = nullptr;
    QAction *tbRun = nullptr;
    QAction *btnWrap = nullptr;
    QAction *actRunSql = nullptr;
    QAction *actClear = nullptr;
    QStatusBar *SqlStatusBar = nullptr;
    QLabel *StatusPanel = nullptr;
    QSplitter *Splitter2 = nullptr;
    TLineNumberEditor *edtSql = nullptr;
    TSqlHighlighter *SynSQLSyn1 = nullptr;
    QWidget *pnlGrid = nullptr;
    QToolBar *dbnvgr1 = nullptr;
    QTableView *grdData = nullptr;
    QWidget *pnlInfo = nullptr;
    QPlainTextEdit *memInfo = nullptr;
    TDataSet *DataSetSql = nullptr;
    TDataSource *dsQuery = nullptr;
    TDataGridModel *GridModel = nullptr;
    TSqlGridDelegate *GridDelegate = nullptr;
    TStringEditor *StringCellEditor = nullptr;
    TBinaryEditor *BytesCellEditor = nullptr;
    TTessaly *LobCellEditor = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class TColumnKind { Other, Lob, String, Bytes };
    static QIcon textIcon(const QString &text);
    // The grid and its navigator, then their model, data set and wiring.
    void buildGrid();
    void bindGrid();
    // Escape, Ctrl+End and the keys that open a cell's field editor; true: taken.
    bool gridKeyPress(QKeyEvent *key);
    QString selectedOrWhole() const;
    void setMemoColour(const QColor &colour);
    void scriptError(const QString &message);
    void setCaptionFromText();
    void openQueryText(const QString &sql);
    TLobObjectFactory *lobFactory() const;
    TColumnKind columnKind(int column) const;
    void runFieldEditor(TFieldEditor *editor, const QModelIndex &index);
    // Posts a pending edit before the record changes or an editor opens
    // (a new row nothing was typed into goes, unless keepNewRow); false when
    // it failed (and the failure was shown).
    bool postPending(bool keepNewRow = false);
    void reportPostFailure(const QString &message);
    void dataSetRowChanged(int row);
    void putGridOn(const QModelIndex &cell);
    // Before the query closes: a changed row is posted, dropped or kept as
    // the user answers "Save Changes?"; false: keep the query open.
    bool settleRowBeforeClose();
    TCloseAnswer askBeforeClose();
    // Whether the grid's current cell may go to the target: on another row
    // only once the row left behind is posted and the record moved there.
    bool mayMoveGridTo(const QModelIndex &cell);
    // keepCellText: an open cell editor hands its text to the row first
    // (the step is not run when it does not fit); else the text is dropped.
    void navigate(const std::function<void()> &step, bool keepCellText = true);
    void buildNavigator();
    void navDelete();
    bool cancelRowByKey();
    QWidget *openCellEditor() const;
    // False when the text did not fit its field (the box said so).
    bool commitCellEditor();
    void closeCellEditor();

    TUniConnection *m_connection;
    TLobObjectFactory *m_lobFactory = nullptr;
    QList<TColumnKind> m_columnKinds;
    // The grid's current cell is being put on the record's row.
    bool m_following = false;
    // A move of the grid to another row is being tried.
    bool m_leavingRow = false;
    // Boxes shown for failed posts and conversions, to tell whether a step failed.
    int m_failuresShown = 0;
};
