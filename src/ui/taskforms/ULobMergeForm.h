#pragma once
// "Merge LOBs to a file": appends every non-null value of a LOB column,
// optionally filtered, to one file, with the progress display. Each merge
// adds its lines to what the earlier ones left in the display.
#include "ui/taskforms/ULobTaskFormBase.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class TBrowseEdit;
class TLobMerger;
namespace LobTaskFormUtil {
class TTablePicker;
}

class TLobMergeForm : public TLobTaskFormBase {
    Q_OBJECT
public:
    explicit TLobMergeForm(QWidget *parent = nullptr);
    ~TLobMergeForm() override;

    void InitLists();
    bool ValidateInput();
    void RunMerge();

    void cbbSchemaChange();
    void cbTableChange();
    void btnSaveClick();

    QComboBox *cbbSchema, *cbTable, *cbLobField;
    QPlainTextEdit *memWhere;
    TBrowseEdit *edtSaveFileBox;
    QLineEdit *edtSaveFile;
    QPushButton *btnSave;
    // The merger of the running merge; none between runs.
    TLobMerger *Merger() const { return m_merger.get(); }

protected:
    void StopRun() override;

private:
    void tableTyped();
    void browseFile();
    std::unique_ptr<TLobMerger> m_merger;
    std::unique_ptr<LobTaskFormUtil::TTablePicker> m_tables;
};
