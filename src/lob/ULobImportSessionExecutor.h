/*
 * Describes the import run to the shared TLobSessionExecutor template: the converter and task
 * types, how a task is bound, and the names and report text. The executor itself adds only an
 * accessor.
 */
#pragma once
#include "lob/ULobImportSession.h"
#include "lob/ULobImporter.h"
#include "lob/ULobSessionExecutor.h"

struct TLobImportRun {
    using TConverter = TLobImporter;
    using TTask = TLobImportSession;
    static void Bind(TLobImporter &importer, TLobImportSession *task) { importer.SetImportSession(task); }
    static constexpr const char *TaskKind = "import";
    static constexpr const char *ExecutorName = "TLobImportSessionExecutor";
    static constexpr const char *ReportText = "Lob Import Has Exception.";
};

class TLobImportSessionExecutor : public TLobSessionExecutor<TLobImportRun> {
public:
    using TLobSessionExecutor::TLobSessionExecutor;
    TLobImporter *Importer() const { return Converter(); }
};
