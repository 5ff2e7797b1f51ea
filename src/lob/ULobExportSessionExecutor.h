/*
 * Traits that fit the export to the generic session executor: the converter and task types, how a
 * task is bound to the exporter, and the names used in reports. The executor class itself only
 * adds Exporter.
 */
#pragma once
#include "lob/ULobExportSession.h"
#include "lob/ULobExporter.h"
#include "lob/ULobSessionExecutor.h"

struct TLobExportRun {
    using TConverter = TLobExporter;
    using TTask = TLobExportSession;
    static void Bind(TLobExporter &exporter, TLobExportSession *task) { exporter.SetExportSession(task); }
    static constexpr const char *TaskKind = "export";
    static constexpr const char *ExecutorName = "TLobExportSessionExecutor";
    static constexpr const char *ReportText = "Lob Export Has Exception.";
};

class TLobExportSessionExecutor : public TLobSessionExecutor<TLobExportRun> {
public:
    using TLobSessionExecutor::TLobSessionExecutor;
    TLobExporter *Exporter() const { return Converter(); }
};
