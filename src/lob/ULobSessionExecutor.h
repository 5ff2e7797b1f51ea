#pragma once
// The executor of one task kind: runs the kind's tasks through the converter
// it was handed. TRun names the kind: its converter and task classes, how
// the task reaches the converter, and the executor's name and report text.
#include "lob/UConvertStatus.h"
#include "lob/USessionExecutor.h"
#include "platform/Exceptions.h"

#include <memory>
#include <utility>

template <class TRun>
class TLobSessionExecutor : public TSessionExecutor {
public:
    using TConverter = typename TRun::TConverter;
    using TTask = typename TRun::TTask;

    // converter: not null.
    explicit TLobSessionExecutor(std::unique_ptr<TConverter> converter) : m_converter(std::move(converter)) {}

    // A task of another kind is refused before anything runs.
    bool Execute() override
    {
        auto *task = dynamic_cast<TTask *>(Session());
        if (!task)
            throw EConvertError(QStringLiteral("Invalid class typecast: the task is not an %1 task")
                                    .arg(QLatin1String(TRun::TaskKind)));
        TRun::Bind(*m_converter, task);
        return RunConverter(*m_converter, QLatin1String(TRun::ExecutorName), QLatin1String(TRun::ReportText));
    }
    void Stop() override { m_converter->Stop(); }
    const TConvertStatus *Status() const override { return &m_converter->Status(); }
    TConverter *Converter() const { return m_converter.get(); }

private:
    std::unique_ptr<TConverter> m_converter;
};
