#include "ui/taskforms/ULobSessionFormBase.h"

#include "gui/UPromptService.h"
#include "lob/USessionExecutor.h"
#include "lob/USessionManager.h"
#include "lob/UTaskSession.h"
#include "lob/UVarnell.h"
#include "platform/Exceptions.h"
#include "platform/UIniFile.h"
#include "ui/taskforms/UProgressConvertOutputer.h"

#include <QDir>
#include <QFileInfo>

TLobSessionFormBase::TLobSessionFormBase(std::unique_ptr<TTaskSession> session, QWidget *parent)
    : TLobTaskFormBase(parent), m_session(std::move(session))
{
}

TLobSessionFormBase::~TLobSessionFormBase() = default;

void TLobSessionFormBase::SetExecutor(std::unique_ptr<TSessionExecutor> executor)
{
    m_executor = std::move(executor);
    m_executor->SetSession(m_session.get());
    m_executor->SetOutputer(Outputer());
}

void TLobSessionFormBase::LoadTask(const QString &fileName)
{
    // A file that is gone would read as a task of defaults, shown as if loaded.
    if (!QFileInfo(fileName).isFile())
        throw Exception(QStringLiteral("The task file \"%1\" does not exist.").arg(QDir::toNativeSeparators(fileName)));
    // Another kind's task (or logon sections only) would read the same way.
    if (!TIniFile(QFileInfo(fileName).absoluteFilePath()).SectionExists(m_session->SectionName()))
        throw Exception(QStringLiteral("The task file \"%1\" holds no [%2] section: it is no task of this kind.")
                            .arg(QDir::toNativeSeparators(fileName), m_session->SectionName()));
    m_session->LoadFromFile(fileName);
    m_missing.clear();
    SessionToControls();
    if (m_missing.isEmpty())
        return;
    // A box showing another table or column would run the task on it. Told
    // over the window the form opens on when the form is not shown yet.
    Prompt()->Message(isVisible() ? this : parentWidget(), TPromptKind::Warning, QStringLiteral("Quorvane"),
                      QStringLiteral("The task \"%1\" names what the database does not have:\r\n%2\r\n"
                                     "Those boxes are left empty: choose in them before the run.")
                          .arg(QDir::toNativeSeparators(fileName), m_missing.join(QStringLiteral("\r\n"))));
}

void TLobSessionFormBase::RunTask()
{
    RunGuarded([this] {
        Outputer()->Reset();
        ControlsToSession();
        m_executor->Execute();
    });
}

void TLobSessionFormBase::StopRun()
{
    m_executor->Stop();
}

void TLobSessionFormBase::SaveTask()
{
    ControlsToSession();
    TVarnell::VarnellInstance()->SessionManager->Save(*m_session);
}

void TLobSessionFormBase::btnSaveClick()
{
    if (Running())
        return;
    SaveTask();
}

bool TLobSessionFormBase::CloseQuery()
{
    ControlsToSession();
    if (TVarnell::VarnellInstance()->SessionManager->CheckSave(*m_session))
        SaveTask();
    return true;
}
