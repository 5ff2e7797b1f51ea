/*
 * Asks the save question and shows the save dialog through hooks installed by the interactive
 * program, saves the task, and hands a newly saved file on for batch-file creation. Without the
 * hooks, each path that needs one raises. TSessionSaver carries one save and records whether a
 * batch file was requested.
 */
#include "lob/USessionManager.h"

#include "lob/UBatchFileCreator.h"
#include "lob/UTaskSession.h"
#include "platform/Exceptions.h"
#include "shell/UFileUtil.h"
#include "shell/USystemUtil.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Both hooks are function-local statics and stay empty until SetSaveDialogs fills them.
TSessionManager::TConfirm &confirmHook()
{
    static TSessionManager::TConfirm hook;
    return hook;
}
TSessionManager::TSaveDialog &dialogHook()
{
    static TSessionManager::TSaveDialog hook;
    return hook;
}
}

void TSessionManager::SetSaveDialogs(TConfirm confirm, TSaveDialog dialog)
{
    confirmHook() = std::move(confirm);
    dialogHook() = std::move(dialog);
}

bool TSessionManager::CheckSave(TTaskSession &task)
{
    return TSessionSaver(&task).CheckSave();
}

bool TSessionManager::Save(TTaskSession &task)
{
    TSessionSaver saver(&task);
    saver.Save();
    // Only a non-empty name that is a regular file counts as saved, and only then is a batch file
    // made.
    const bool exists = !task.FileName().isEmpty() && QFileInfo(task.FileName()).isFile();
    if (exists && saver.MakeBatch && BatchFileCreator)
        BatchFileCreator->ExecuteForSessionFile(task.FileName());
    return exists;
}

bool TSessionSaver::CheckSave()
{
    // The question is asked only for a non-blank, changed task, thanks to short-circuit
    // evaluation.
    return !Session->IsBlank() && Session->IsChanged() && ConfirmSave();
}

bool TSessionSaver::ConfirmSave()
{
    if (!confirmHook())
        throw Exception(QStringLiteral("No save question is available in this mode"));
    return confirmHook()(QStringLiteral("Save changed session now?\r\n") + Session->GetDisplayName());
}

bool TSessionSaver::Save()
{
    if (!dialogHook())
        throw Exception(QStringLiteral("No save dialog is available in this mode"));
    // Before the dialog, which makes the file it is given.
    Session->CheckSavable();
    TSessionSaveRequest request;
    request.FileName = Session->FileName();
    request.Filter = Session->Filter();
    request.DefaultExt = Session->DefaultExt();
    QString display = Session->GetDisplayName();
    // Line breaks become two spaces, so the display name fits on the dialog's one title line.
    request.Description = QStringLiteral("Save Session (")
        + display.replace(QStringLiteral("\r\n"), QStringLiteral("  ")) + QLatin1Char(')');
    const bool accepted = dialogHook()(request);
    if (accepted)
        Session->SaveToFile(request.FileName);
    // A batch file is requested only when the save itself was accepted.
    MakeBatch = accepted && request.MakeBatch;
    return accepted;
}

QString TSessionSaver::CompleteFileName(const QString &fileName, const QString &defaultExt)
{
    QString name = fileName;
    if (name.trimmed().isEmpty())
        return QString();
    // A bare name with no folder part is completed: "my task" with defaultExt "ini" becomes
    // "<Documents>/Quorvane/my_task.ini".
    if (QFileInfo(name).fileName() == name) {
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString folder = QDir(GetMyDocumentsFolder()).filePath(QStringLiteral("Quorvane"));
        // The result is ignored, so a folder that already exists does no harm.
        QDir().mkdir(folder);
        name = QDir(folder).filePath(name);
    }
    if (QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + defaultExt;
    return name;
}

QString TSessionSaver::CheckSessionFile(QString &name, const QString &defaultExt)
{
    // A name made only of blanks counts as empty.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Please choose/enter Sessoin file.");
    name = CompleteFileName(name, defaultExt);
    if (QFileInfo::exists(name))
        return QString();
    // An empty result from TryCreateFile means the file could be made. The completed name has
    // already been written back to the caller's argument.
    const QString failure = TryCreateFile(name);
    if (failure.isEmpty())
        return QString();
    return QStringLiteral("Can not create Session file \"") + name + QStringLiteral("\": ") + failure
        + QStringLiteral(", please select another file.");
}
