#pragma once
// What the import, export and merge forms share: the progress area at the
// bottom (bar, labels, log page) with its outputer, the Stop button, and the
// run state. A run holds the main thread and lets events through after each
// record, so a second start and a close during a run must be refused here:
// the executor and the form must outlive the loop that runs on them.
#include <QDialog>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;
class TRadioGroup;
class TProgressConvertOutputer;

class TLobTaskFormBase : public QDialog {
    Q_OBJECT
public:
    explicit TLobTaskFormBase(QWidget *parent = nullptr);
    ~TLobTaskFormBase() override;

    bool Running() const { return m_running; }
    TProgressConvertOutputer *Outputer() const { return m_outputer.get(); }

    QTabWidget *pgcOutput = nullptr;
    QWidget *tsProgress = nullptr;
    QWidget *tsOutput = nullptr;
    QLabel *lblNotify = nullptr;
    QProgressBar *pbSave = nullptr;
    QLabel *lblPercent = nullptr;
    QLabel *lblMessage = nullptr;
    QPlainTextEdit *memOutput = nullptr;
    QPushButton *btnStop = nullptr;

    // Closing goes through the close query; during a run it stops the run
    // and the form closes once the run has ended.
    void reject() override;

protected:
    // The progress area (its log page captioned logCaption), bound to the outputer.
    QWidget *CreateProgressArea(const QString &logCaption);
    // The form's layout: the settings grid above its row of buttons, split
    // from the progress area below. Returns the settings panel.
    QWidget *LayOutTaskForm(QGridLayout *grid, std::initializer_list<QWidget *> buttons, const QString &logCaption,
                            bool stretchSettings);
    // Runs the start: refused while a run is in progress; Stop is enabled
    // only during it, also when it raises.
    void RunGuarded(const std::function<void()> &run);
    // Disabled while a run is in progress (settings, start and save).
    void SetLockedDuringRun(std::initializer_list<QWidget *> widgets) { m_locked.assign(widgets); }
    // Asked before the form closes (not during a run); false keeps it open.
    virtual bool CloseQuery() { return true; }
    virtual void StopRun() = 0;

    // A row of the form: label (buddy of field) and field.
    static QLabel *AddRow(QGridLayout *grid, int row, const QString &labelName, const QString &caption, QWidget *field,
                          QWidget *buddy = nullptr);
    // A stored choice beyond the last item selects the last; a negative one none.
    static void SetGroupIndex(TRadioGroup *group, int index);
    // Shows the check's message and moves the focus to its control.
    void Refuse(const QString &message, QWidget *focus);

private:
    std::unique_ptr<TProgressConvertOutputer> m_outputer;
    bool m_running = false;
    bool m_closeAfterRun = false;
    std::vector<QWidget *> m_locked;
};
