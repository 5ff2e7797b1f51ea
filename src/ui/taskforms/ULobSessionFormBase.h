#pragma once
// What the import and export forms share beyond the task form base: a task
// session edited by the controls, run by its executor, loaded from and saved
// to a task file, with the save question on close.
#include "ui/taskforms/ULobTaskFormBase.h"

#include <QStringList>
#include <memory>

class TTaskSession;
class TSessionExecutor;

class TLobSessionFormBase : public TLobTaskFormBase {
    Q_OBJECT
public:
    TLobSessionFormBase(std::unique_ptr<TTaskSession> session, QWidget *parent);
    ~TLobSessionFormBase() override;

    // Loads the task into the controls; names of the task that the database
    // lacks leave their boxes empty and are told in one message.
    void LoadTask(const QString &fileName);
    void SaveTask();
    void btnSaveClick();
    virtual void ControlsToSession() = 0;
    virtual void SessionToControls() = 0;

protected:
    TTaskSession *TaskSession() const { return m_session.get(); }
    // The executor runs the session and reports to the outputer.
    void SetExecutor(std::unique_ptr<TSessionExecutor> executor);
    // The controls' task, run from the start.
    void RunTask();
    bool CloseQuery() override;
    void StopRun() override;
    // Where SessionToControls lists the task's names its boxes could not show.
    QStringList &MissingNames() { return m_missing; }

private:
    std::unique_ptr<TTaskSession> m_session;
    std::unique_ptr<TSessionExecutor> m_executor;
    QStringList m_missing;
};
