/*
 * Runs a converter's record loop and reports its course through the owned TConvertStatus. Execute
 * calls Init, BeforeConvert, ConvertRecords and AfterConvert in that order, and runs Cleanup on
 * every exit. Between records the loop checks stop signals and the stop flag. A failure that
 * IsRunFatal accepts becomes one stop line through StopOnFatal, and Execute then returns false;
 * any other exception travels on after Cleanup. The base walking and counting methods raise
 * EAbstractError, so a subclass must override them.
 */
#include "lob/UIterativeConverter.h"

#include "platform/Exceptions.h"
#include "shell/ULog.h"
#include "shell/UStopSignals.h"

TIterativeConverter::TIterativeConverter() : m_status(std::make_unique<TConvertStatus>()) {}

TIterativeConverter::~TIterativeConverter()
{
    Stop();
}

bool TIterativeConverter::Execute()
{
    // This is reset so that a second Execute on the same object does not report an earlier fatal
    // stop.
    m_fatalStopped = false;
    try {
        Init();
        BeforeConvert();
        try {
            ConvertRecords();
            AfterConvert();
        } catch (const std::exception &e) {
            if (!IsRunFatal(e))
                throw;
            // The fatal failure is absorbed here. AfterConvert is skipped, but StopOnFatal fires
            // the finish event itself, and Cleanup still runs below.
            StopOnFatal(MessageOf(e));
        }
    } catch (...) {
        Cleanup();
        throw;
    }
    Cleanup();
    return !m_fatalStopped;
}

void TIterativeConverter::StopOnFatal(const QString &message)
{
    m_fatalStopped = true;
    // One log line: a driver's message may run over several lines.
    QString reason = message.simplified();
    // Trailing dots are dropped so the line has exactly one; "Disk full.." becomes "Disk full."
    // ahead of the rest.
    while (reason.endsWith(u'.'))
        reason.chop(1);
    const QString rest = SettleAfterFatal();
    m_status->Message = QStringLiteral("The run stopped: ") + reason + u'.' + rest;
    TLog::GlobalLogger()->LogError(m_status->Message);
    m_status->DoMessage();
    m_status->Finish(); // the summary tells what was really kept
}

QString TIterativeConverter::SettleAfterFatal()
{
    // This is the default rest of the stop line: with a ProcessedCount of 12 it gives " 12 records
    // are converted."
    return u' ' + QString::number(m_status->ProcessedCount) + QStringLiteral(" records are converted.");
}

void TIterativeConverter::Stop()
{
    m_stopRequested = true;
}

void TIterativeConverter::BeforeConvert()
{
    m_stopRequested = false; // a Stop pressed before the run is forgotten
    m_loggedErrorCount = 0;
    CountTotal();
    m_status->Start();
}

void TIterativeConverter::AfterConvert()
{
    if (!m_stopRequested)
        m_status->AdjustTotalCount();
    if (m_status->StopSignal) {
        // What the run kept is settled by now: the summary line follows.
        m_status->Message = QStringLiteral("The run was stopped by signal %1.").arg(m_status->StopSignal);
        TLog::GlobalLogger()->LogError(m_status->Message);
        m_status->DoMessage();
    }
    m_status->Finish();
}

bool TIterativeConverter::HasNext()
{
    throw EAbstractError();
}

void TIterativeConverter::Next()
{
    throw EAbstractError();
}

void TIterativeConverter::ConvertOneRecord()
{
    throw EAbstractError();
}

bool TIterativeConverter::IsTotalUnknown() const
{
    return m_status->TotalCount == -1;
}

void TIterativeConverter::CountTotal()
{
    throw EAbstractError();
}

int TIterativeConverter::GetRecordNo() const
{
    throw EAbstractError();
}

void TIterativeConverter::ConvertRecords()
{
    while (HasNext()) {
        // A signal asks for the stop between records: none is left half-done.
        if (const int signal = TStopSignals::Received()) {
            m_status->StopSignal = signal;
            m_stopRequested = true;
        }
        // The check comes before the conversion, so a stop ends the loop between records, never
        // inside one.
        if (ShouldStop())
            break;
        ConvertOneRecord();
        DoAfterConvertOneRecord();
        Next();
    }
}

bool TIterativeConverter::ShouldStop() const
{
    return m_stopRequested || IsTotalReached();
}

bool TIterativeConverter::IsTotalReached() const
{
    if (IsTotalUnknown())
        return false;
    // GetRecordNo is 1-based. With a TotalCount of 10, the loop ends when record 11 would start,
    // so at most 10 records are converted.
    return m_status->TotalCount < GetRecordNo();
}

void TIterativeConverter::DoAfterConvertOneRecord()
{
    UpdateProcessedCount();
    m_status->DoProgress();
}

void TIterativeConverter::UpdateProcessedCount()
{
    // The result is clamped at zero, so record 3 with 5 errors shows 0 and never a negative count.
    const int processed = GetRecordNo() - m_status->ErrorCount;
    m_status->ProcessedCount = processed < 0 ? 0 : processed;
}

QString TIterativeConverter::MessageOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

void TIterativeConverter::HandleError(const QString &itemText, const std::exception &error)
{
    HandleError(itemText, MessageOf(error));
}

void TIterativeConverter::HandleError(const QString &itemText, const QString &message)
{
    m_status->ErrorLog = itemText + QStringLiteral("\r\n") + message;
    m_status->DoError();
    LogFirstErrors(message);
}

void TIterativeConverter::LogFirstErrors(const QString &message)
{
    // The counter is reset in BeforeConvert, so each run logs at most MaxLoggedErrors lines.
    // DoError above still reports every error.
    if (m_loggedErrorCount < MaxLoggedErrors) {
        TLog::GlobalLogger()->LogError(message);
        ++m_loggedErrorCount;
    }
}
