#pragma once
// The save question, the save dialog and the batch-file hand-over of the
// task forms. The dialogs are windows: the interactive program installs
// them (SetSaveDialogs); without them saving asks nothing and refuses.
#include "platform/TObject.h"

#include <QString>
#include <functional>

class TBatchFileCreator;
class TTaskSession;

// What the save dialog is handed and gives back.
struct TSessionSaveRequest {
    QString Description; // "Save Session (<display name on one line>)"
    QString FileName;    // in: the task's file; out: the accepted file
    QString Filter;
    QString DefaultExt;
    bool MakeBatch = false; // out: "Save && Make Batch File" was pressed
};

class TSessionManager : public TObject {
public:
    TSessionManager() = default;
    TBatchFileCreator *BatchFileCreator = nullptr; // not owned

    // Whether the user wants the changed task saved now: never for a blank
    // or unchanged task; otherwise the question's answer.
    bool CheckSave(TTaskSession &task);
    // The save dialog, the save, and the batch-file dialog when asked for;
    // true when the task's file exists afterwards.
    bool Save(TTaskSession &task);

    // The question (text; true for Yes) and the save dialog (true when a
    // file name was accepted).
    using TConfirm = std::function<bool(const QString &text)>;
    using TSaveDialog = std::function<bool(TSessionSaveRequest &request)>;
    static void SetSaveDialogs(TConfirm confirm, TSaveDialog dialog);
};

// One save of one task.
class TSessionSaver : public TObject {
public:
    explicit TSessionSaver(TTaskSession *session) : Session(session) {}
    TTaskSession *Session; // not owned
    bool MakeBatch = false;

    bool CheckSave();
    bool ConfirmSave();
    bool Save();

    // The file-name rules of the save dialog: a bare name has its blanks
    // made "_" and goes to <Documents>/Quorvane (created when missing); a
    // name without extension gets defaultExt. Empty stays empty.
    static QString CompleteFileName(const QString &name, const QString &defaultExt);
    // Completes the name and makes sure the file exists or can be created
    // (creating it); "" when fine, else the message to show.
    static QString CheckSessionFile(QString &name, const QString &defaultExt);
};
