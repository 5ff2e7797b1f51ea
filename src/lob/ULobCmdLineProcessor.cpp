#include "lob/ULobCmdLineProcessor.h"

#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "db/USSHConnection.h"
#include "db/USqlExecutor.h"
#include "lob/UConvertOutputer.h"
#include "lob/UDatabaseFiles.h"
#include "lob/UIterativeConverter.h"
#include "lob/ULogConvertOutputer.h"
#include "lob/USessionExecutor.h"
#include "lob/USessionObjectFactory.h"
#include "lob/UTaskSession.h"
#include "platform/Exceptions.h"
#include "platform/UStrings.h"
#include "platform/dac/UniConnection.h"
#include "shell/UFileUtil.h"
#include "shell/ULog.h"
#include "shell/ULogger.h"
#include "shell/UMyIniFile.h"
#include "shell/UStopSignals.h"

#include <QFileInfo>
#include <cstdio>
#include <memory>

namespace {
// The script's text as one log entry, or for a large script as entries of
// about a megabyte of whole lines each.
void LogScriptText(TLogger &logger, const QString &fileName)
{
    constexpr qsizetype kEntry = 1 << 20;
    TScriptFileReader reader(fileName);
    QString held;
    bool logged = false;
    for (QString piece = reader.ReadPiece(); !piece.isEmpty(); piece = reader.ReadPiece()) {
        held += piece;
        const qsizetype lf = held.lastIndexOf(u'\n');
        if (held.size() < kEntry || lf < 0)
            continue;
        // The entry's own line end stands for the script's last one.
        const qsizetype cut = lf > 0 && held.at(lf - 1) == u'\r' ? lf - 1 : lf;
        logger.LogInfo(WithCrLfLineEnds(held.left(cut)));
        held.remove(0, lf + 1);
        logged = true;
    }
    if (!logged || !held.isEmpty())
        logger.LogInfo(WithCrLfLineEnds(held));
}
} // namespace

bool TLobCmdLineProcessor::Process()
{
    TaskFile = ParamValue(QStringLiteral("task")).trimmed();
    if (!Logon()) {
        SetFailed();
        return false;
    }
    if (LogFileIsTheDatabases()) {
        SetFailed();
        return false;
    }
    if (!TaskFile.isEmpty()) {
        RunTask();
    } else {
        SqlFile = ParamValue(QStringLiteral("sql")).trimmed();
        if (!SqlFile.isEmpty())
            RunSql();
    }
    return true;
}

bool TLobCmdLineProcessor::Logon()
{
    try {
        const bool byParams = HasDBParams();
        if (!DBFactory)
            return false;
        if (byParams)
            return DBFactory->GetDBLogon()->LogonFromParams(Params());
        if (TaskFileHasSection(QStringLiteral("SourceDB")))
            return DBFactory->GetDBLogon()->LogonFromIni(TaskFile, QStringLiteral("SourceDB"));
        Logger()->LogError(QStringLiteral("Can not logon Source DB, no cmd params, no ini values."));
        return false;
    } catch (const Exception &e) {
        Logger()->LogError(QStringLiteral("Exception on logon."));
        Logger()->LogError(e.message());
        LogTunnelFailure(e.message());
        return false;
    }
}

void TLobCmdLineProcessor::LogTunnelFailure(const QString &logged)
{
    TDBLogon *logon = nullptr;
    try {
        logon = DBFactory ? DBFactory->GetDBLogon() : nullptr;
    } catch (const Exception &) {
        return; // no logon of the type, and so no tunnel: that failure is the one logged
    }
    const TSSHConnection *tunnel = logon ? logon->GetSSHConnection() : nullptr;
    const QString error = tunnel ? tunnel->LastChannelError() : QString();
    if (!error.isEmpty() && !logged.contains(error))
        Logger()->LogError(QStringLiteral("SSH tunnel: ") + error);
}

bool TLobCmdLineProcessor::LogFileIsTheDatabases()
{
    // Lines appended to a table's or a journal's file would damage the
    // database: refused before the first line, as an export's file is.
    if (LogFile().isEmpty() || !DBFactory)
        return false;
    const TDatabaseFiles files(DBFactory->GetConnection());
    if (!files.TakesAppendsAt(LogFile()))
        return false;
    const QString text = QStringLiteral("Quorvane: the log file \"%1\" is a file of the database %2 and is not "
                                        "written; nothing was run.\n")
                             .arg(LogFile(), files.Name());
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return true;
}

bool TLobCmdLineProcessor::HasDBParams() const
{
    for (const QString &line : Params()) {
        const QString name = StringsName(line).toLower();
        if (name.contains(QLatin1String("database")) || name.contains(QLatin1String("server")))
            return true;
    }
    return false;
}

bool TLobCmdLineProcessor::TaskFileHasSection(const QString &section) const
{
    if (TaskFile.isEmpty())
        return false;
    QStringList sections;
    TMyIniFile(TaskFile).ReadSections(sections);
    for (const QString &s : sections)
        if (s.compare(section, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TLobCmdLineProcessor::RunTask()
{
    const QFileInfo info(TaskFile);
    if (!info.exists() || info.isDir()) {
        Logger()->LogError(QStringLiteral("task file: ") + TaskFile + QStringLiteral(" not exists."));
        SetFailed();
        return;
    }
    Logger()->LogInfo(TaskFile);
    TSessionObjectFactory *factory = SessionFactory();
    if (!factory || !factory->IsValidTaskFile(TaskFile)) {
        Logger()->LogError(QStringLiteral("invalid task file."));
        SetFailed();
        return;
    }
    std::unique_ptr<TTaskSession> session;
    try {
        session.reset(factory->CreateSession(TaskFile));
    } catch (const Exception &e) { // a value the task cannot run with: nothing is touched
        SetFailed();
        Logger()->LogError(QStringLiteral("Exception on Execute Task."));
        Logger()->LogError(e.message());
        return;
    }
    std::unique_ptr<TOutputer> outputer(factory->CreateOutputer(TaskFile, LogFile()));
    // Without a log file the failed items go where the run's other error
    // lines go (standard error), so exit code 2 never comes without them.
    if (auto *logOutputer = dynamic_cast<TLogConvertOutputer *>(outputer.get()); logOutputer && LogFile().isEmpty())
        logOutputer->SetErrorLogger(Logger());
    std::unique_ptr<TSessionExecutor> executor(factory->CreateExecutor(TaskFile));
    executor->SetSession(session.get());
    executor->SetOutputer(outputer.get());
    // From here SIGINT, SIGTERM and SIGHUP stop the run after its current record.
    TStopSignals::Install();
    try {
        if (!executor->Execute()) {
            SetFailed();
            // Without a log file the outputer writes nothing: the reason goes
            // to the logger, whose error lines then reach standard error.
            if (LogFile().isEmpty())
                Logger()->LogError(executor->FailureMessage());
            LogTunnelFailure(executor->FailureMessage());
        } else if (const TConvertStatus *status = executor->Status(); status && status->StopSignal) {
            SetFailed(); // the run is partial
            if (LogFile().isEmpty())
                Logger()->LogError(status->Message);
        } else if (status && status->ErrorCount > 0)
            SetItemErrors();
    } catch (const Exception &e) {
        SetFailed();
        Logger()->LogError(QStringLiteral("Exception on Execute Task."));
        Logger()->LogError(e.message());
        LogTunnelFailure(e.message());
    }
    executor.reset();
    outputer.reset();
    session.reset();
}

void TLobCmdLineProcessor::RunSql()
{
    if (!DBFactory) {
        Logger()->LogError(QStringLiteral("can not execute sql file, check your parameter sql."));
        SetFailed();
        return;
    }
    Logger()->LogInfo(QStringLiteral("start execute sql."));
    {
        TUniSqlExecutor executor;
        try {
            executor.SetConnection(DBFactory->GetConnection());
            // The script's bytes run as they stand, read a piece at a time so
            // memory stays bounded by the largest statement. The file is read
            // through first, so a NUL refuses it before anything runs; only
            // the log copy gets CR LF so each script line is its own log line.
            for (TScriptFileReader check(SqlFile); !check.ReadPiece().isEmpty();) {}
            LogScriptText(*Logger(), SqlFile);
            TScriptFileReader script(SqlFile);
            executor.Execute([&script] { return script.ReadPiece(); });
            RollBackUnfinishedTransaction(executor.Connection());
        } catch (const Exception &e) {
            SetFailed();
            Logger()->LogError(QStringLiteral("Exception on execute sql: ") + e.message());
            LogTunnelFailure(e.message());
        }
    }
    Logger()->LogInfo(QStringLiteral("end execute sql."));
}

void TLobCmdLineProcessor::RollBackUnfinishedTransaction(TUniConnection *connection)
{
    // The run ends with the connection, and the engine would drop the
    // script's open transaction without a word: say so instead of exit 0.
    if (!connection || connection->OwnTransactionOpen())
        return;
    if (!connection->EngineInTransaction())
        return;
    connection->ExecSQL(QStringLiteral("rollback"));
    throw Exception(QStringLiteral("The script ended inside a transaction that it began and did not commit; its "
                                   "changes are rolled back"));
}
