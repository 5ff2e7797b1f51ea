// The functions a PostgreSQL statement calls, named by the server: the
// statement is stored as a temporary view, whose parse tree names every
// function by its oid (also those in LIMIT, VALUES, window frames, called
// through operators, casts, aggregates, default arguments, domain checks,
// views and row security policies), and the view is rolled back. pg_depend
// cannot tell: it records no dependency on a built-in object. The catalog
// then says what each function is.
#include "platform/Exceptions.h"
#include "platform/dac/DacInternal.h"

#include <QStringList>

namespace {

// Run inside a block whose end rolls the view back; the answer is a setting
// of the session: "checked" and a line per refused function, or "error".
const QString CallsCheck = QStringLiteral(R"sql(DO $qv$
DECLARE
  cols text;
  trees text[];
  tree text;
  i int := 1;
  fns oid[] := '{}';
  rels oid[] := '{}';
  doms oid[] := '{}';
  found oid[];
  result text;
BEGIN
  SELECT string_agg('qv_c' || n, ', ') INTO cols
    FROM generate_series(1, current_setting('qv.export_columns')::int) n;
  BEGIN
    -- The text is one statement (the server prepared it alone), and so is the view.
    BEGIN
      EXECUTE 'CREATE TEMP VIEW qv_export_calls (' || cols || E') AS\n' || current_setting('qv.export_sql');
    EXCEPTION WHEN invalid_table_definition THEN
      -- A column of a pseudo-type (void, record): the statement as a sub-query.
      EXECUTE E'CREATE TEMP VIEW qv_export_calls AS SELECT 1 FROM (\n'
        || regexp_replace(current_setting('qv.export_sql'), '[\s;]+$', '') || E'\n) qv_export_query';
    END;
    trees := ARRAY(SELECT ev_action::text FROM pg_rewrite WHERE ev_class = 'pg_temp.qv_export_calls'::regclass);
    WHILE i <= cardinality(trees) LOOP
      tree := trees[i];
      i := i + 1;
      found := ARRAY(
        SELECT m[2]::oid FROM regexp_matches(tree, ':(funcid|opfuncid|aggfnoid|winfnoid|hashfuncid|negfuncid|'
          'startInRangeFunc|endInRangeFunc|tsmhandler) (\d+)', 'g') m
        UNION SELECT o.oprcode::oid FROM regexp_matches(tree, ':(opno|sortop|eqop) (\d+)', 'g') m
          JOIN pg_operator o ON o.oid = m[2]::oid
        UNION SELECT o.oprcode::oid FROM regexp_matches(tree, ':opnos \(o ([\d ]+)\)', 'g') m,
          unnest(string_to_array(m[1], ' ')::oid[]) x JOIN pg_operator o ON o.oid = x);
      found := ARRAY(SELECT f FROM unnest(found) f WHERE f <> 0 AND NOT f = ANY(fns)
        UNION SELECT s FROM pg_aggregate a, unnest(ARRAY[a.aggtransfn, a.aggfinalfn, a.aggcombinefn, a.aggserialfn,
          a.aggdeserialfn, a.aggmtransfn, a.aggminvtransfn, a.aggmfinalfn]::oid[]) s
          WHERE a.aggfnoid::oid = ANY(found) AND s <> 0 AND NOT s = ANY(fns));
      fns := fns || found;
      -- Default arguments, and the bodies of SQL functions kept as parse trees.
      trees := trees || ARRAY(SELECT p.proargdefaults::text FROM pg_proc p
          WHERE p.oid = ANY(found) AND p.proargdefaults IS NOT NULL)
        || ARRAY(SELECT p.prosqlbody::text FROM pg_proc p
          WHERE p.oid = ANY(found) AND p.prosqlbody IS NOT NULL AND p.pronamespace <> 'pg_catalog'::regnamespace);
      -- Views read, and the row security policies of tables read.
      found := ARRAY(SELECT DISTINCT m[1]::oid FROM regexp_matches(tree, ':relid (\d+)', 'g') m
        WHERE NOT m[1]::oid = ANY(rels));
      rels := rels || found;
      trees := trees || ARRAY(SELECT r.ev_action::text FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class
          WHERE c.oid = ANY(found) AND c.relkind = 'v' AND r.ev_type = '1')
        || ARRAY(SELECT pol.polqual::text FROM pg_policy pol JOIN pg_class c ON c.oid = pol.polrelid
          WHERE c.oid = ANY(found) AND c.relrowsecurity AND pol.polqual IS NOT NULL);
      -- The checks of domains a value becomes, and of the domains those are over.
      found := ARRAY(WITH RECURSIVE d(t) AS (
          SELECT m[1]::oid FROM regexp_matches(tree, ':resulttype (\d+)', 'g') m
          UNION SELECT ty.typbasetype FROM d JOIN pg_type ty ON ty.oid = d.t AND ty.typtype = 'd')
        SELECT t FROM d JOIN pg_type ty ON ty.oid = d.t AND ty.typtype = 'd' WHERE NOT t = ANY(doms));
      doms := doms || found;
      trees := trees || ARRAY(SELECT c.conbin::text FROM pg_constraint c
        WHERE c.contypid = ANY(found) AND c.conbin IS NOT NULL);
    END LOOP;
    RAISE SQLSTATE 'QVCHK';
  EXCEPTION
    WHEN SQLSTATE 'QVCHK' THEN NULL;
    WHEN OTHERS THEN
      PERFORM set_config('qv.export_calls', E'error\t' || SQLERRM, false);
      RETURN;
  END;
  -- Built-in code (in pg_catalog, or internal or C) that is volatile may act
  -- past the transaction, unless it is known only to read; some built-ins
  -- run SQL of their own, which no check of the statement sees.
  SELECT string_agg(DISTINCT CASE WHEN p.pronamespace = 'pg_catalog'::regnamespace THEN p.proname::text
      ELSE p.oid::regproc::text END || E'\t' || CASE
      WHEN p.proname ~ '_to_xml' OR 'refcursor'::regtype = ANY(p.proargtypes) OR 'query' = ANY(p.proargnames[1:p.pronargs])
        OR 'sqlquery' = ANY(p.proargnames[1:p.pronargs]) THEN 'sql'
      ELSE 'volatile' END, E'\n') INTO result
    FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang
    WHERE p.oid = ANY(fns)
      AND (p.pronamespace = 'pg_catalog'::regnamespace OR l.lanname IN ('internal', 'c'))
      AND ((p.provolatile = 'v' AND NOT (p.proname = ANY(string_to_array(current_setting('qv.export_reading'), ' '))
            AND (l.lanname <> 'internal' OR p.prosrc IN (SELECT q.prosrc FROM pg_proc q
              WHERE q.pronamespace = 'pg_catalog'::regnamespace AND q.proname = p.proname))))
        OR p.proname ~ '_to_xml' OR 'refcursor'::regtype = ANY(p.proargtypes) OR 'query' = ANY(p.proargnames[1:p.pronargs])
        OR 'sqlquery' = ANY(p.proargnames[1:p.pronargs]));
  PERFORM set_config('qv.export_calls', E'checked\n' || coalesce(result, ''), false);
END $qv$)sql");

// Volatile built-ins that only read or act within the session and its
// transaction (a clock, a random number, sizes, server files read, sleeping).
const QString ReadingVolatile = QStringLiteral(
    "clock_timestamp timeofday random random_normal setseed gen_random_uuid currval lastval pg_sleep pg_sleep_for "
    "pg_sleep_until current_query pg_current_wal_lsn pg_current_wal_insert_lsn pg_current_wal_flush_lsn "
    "pg_last_wal_receive_lsn pg_last_wal_replay_lsn pg_last_xact_replay_timestamp pg_is_in_recovery "
    "pg_is_wal_replay_paused pg_get_wal_replay_pause_state pg_jit_available pg_database_size pg_relation_size "
    "pg_table_size pg_indexes_size pg_total_relation_size pg_tablespace_size pg_stat_file pg_ls_dir pg_ls_logdir "
    "pg_ls_waldir pg_ls_archive_statusdir pg_ls_tmpdir pg_ls_logicalmapdir pg_ls_logicalsnapdir pg_ls_replslotdir "
    "pg_read_file pg_read_binary_file pg_read_file_old lo_get pg_lock_status pg_blocking_pids "
    "pg_safe_snapshot_blocking_pids pg_prepared_xact pg_control_checkpoint pg_control_init pg_control_recovery "
    "pg_control_system pg_show_all_file_settings pg_hba_file_rules pg_ident_file_mappings pg_get_shmem_allocations "
    "pg_get_backend_memory_contexts pg_get_multixact_members pg_notification_queue_usage pg_partition_tree "
    "pg_partition_ancestors pg_show_replication_origin_status pg_xact_commit_timestamp "
    "pg_xact_commit_timestamp_origin pg_xact_status txid_status pg_last_committed_xact pg_sequence_last_value "
    "pg_stat_get_recovery_prefetch pg_stat_have_stats pg_stat_clear_snapshot pg_get_wal_resource_managers "
    "pg_collation_actual_version pg_database_collation_actual_version pg_current_logfile "
    "pg_isolation_test_session_is_blocked bernoulli system pg_stat_get_xact_blocks_fetched "
    "pg_stat_get_xact_blocks_hit pg_stat_get_xact_function_calls pg_stat_get_xact_function_self_time "
    "pg_stat_get_xact_function_total_time pg_stat_get_xact_numscans pg_stat_get_xact_tuples_deleted "
    "pg_stat_get_xact_tuples_fetched pg_stat_get_xact_tuples_hot_updated pg_stat_get_xact_tuples_inserted "
    "pg_stat_get_xact_tuples_returned pg_stat_get_xact_tuples_updated gen_random_bytes gen_salt uuid_generate_v1 "
    "uuid_generate_v1mc uuid_generate_v4");

// Builds the message for a statement whose calls could not be checked; the reason given is
// embedded in parentheses.
QString CannotName(const QString &why)
{
    // simplified() collapses whitespace, so a multi-line server error reads as one clause of the
    // sentence.
    return QStringLiteral("PostgreSQL can not take the statement as a view, which names every function it calls "
                          "(%1), so its calls can not be checked, and it was not run: an export runs one read-only "
                          "select, VALUES or TABLE.")
        .arg(why.simplified());
}

} // namespace

// Reads the answer CallsCheck leaves in the qv.export_calls setting. An empty result means the
// statement may run; any other result is the message explaining why it was refused.
QString dac::PgCallsRefusal(const QString &answer)
{
    QStringList lines = answer.split(u'\n');
    // mid(6) skips the six characters "error" plus a tab, leaving the server's error text.
    if (lines.first().startsWith(QLatin1String("error\t")))
        return CannotName(lines.first().mid(6));
    // Any first line other than "checked" is refused. This includes an empty answer, which is what
    // the setting holds when the check never wrote to it, because CheckPgCalls clears the setting
    // before running it.
    if (lines.first() != QLatin1String("checked"))
        return CannotName(QStringLiteral("the check gave no answer"));
    // The remaining lines each name a function, a tab, and either "volatile" or "sql".
    lines.removeFirst();
    QStringList volatileCalls, sqlCalls;
    for (const QString &line : lines) {
        // With nothing to report, the answer is "checked\n", which splits into "checked" and one
        // empty line; that empty line is skipped here.
        if (line.isEmpty())
            continue;
        // For example, "f\tsql" becomes "f()" in sqlCalls. A line without exactly one tab, or with
        // an empty name, makes the whole answer untrustworthy, so the statement is refused as
        // unchecked.
        const QStringList parts = line.split(u'\t');
        if (parts.size() != 2 || parts[0].isEmpty())
            return CannotName(QStringLiteral("the check's answer is not understood: ") + line);
        (parts[1] == QLatin1String("sql") ? sqlCalls : volatileCalls) << parts[0] + QStringLiteral("()");
    }
    QStringList reasons;
    // Names in each group are joined with ", ", so volatile calls a and b read "a(), b(), which
    // PostgreSQL marks volatile ...".
    if (!volatileCalls.isEmpty())
        reasons << QStringLiteral("%1, which PostgreSQL marks volatile and which is not known only to read: it may "
                                  "act on the database server past a read-only transaction")
                       .arg(volatileCalls.join(QStringLiteral(", ")));
    if (!sqlCalls.isEmpty())
        reasons << QStringLiteral("%1, which runs SQL of its own that no check of the statement sees")
                       .arg(sqlCalls.join(QStringLiteral(", ")));
    // No reported function means nothing found to refuse: the empty string lets the statement run.
    if (reasons.isEmpty())
        return QString();
    // When both kinds are present, the two reasons are joined by "; and " into one sentence.
    return QStringLiteral("The statement calls %1; it was not run: an export only reads.")
        .arg(reasons.join(QStringLiteral("; and ")));
}

// Runs CallsCheck on the session between the pause's Leave and Resume statements, then turns the
// answer into a refusal message, or into an empty string when nothing needs refusing.
QString dac::CheckPgCalls(TPgSession &session, const TReadOnlyPause &pause, const QString &sql, int columns)
{
    // Each list from the pause is run statement by statement, in order; a failure stops at that
    // statement and throws.
    const auto runAll = [&session](const QStringList &statements) {
        for (const QString &statement : statements)
            session.Exec(statement);
    };
    QString answer;
    try {
        runAll(pause.Leave);
        // A stale answer must not pass for this statement's.
        session.Set(QStringLiteral("qv.export_calls"), QString());
        // The DO block reads its inputs through current_setting: the statement text, the column
        // count used to name the view's columns qv_c1 to qv_cN, and the space-separated names of
        // volatile built-ins that only read.
        session.Set(QStringLiteral("qv.export_sql"), sql);
        session.Set(QStringLiteral("qv.export_columns"), QString::number(columns));
        session.Set(QStringLiteral("qv.export_reading"), ReadingVolatile);
        // Errors inside the block are caught by the block itself and reported through the setting.
        // A throw here therefore comes from running the block at all, or from the settings and
        // pause statements around it.
        session.Exec(CallsCheck);
        // The answer is read before Resume runs, which is required to come next.
        answer = session.Get(QStringLiteral("qv.export_calls"));
        runAll(pause.Resume);
    } catch (const EDatabaseError &e) {
        // Errors IsRunFatal accepts propagate unchanged, without running Recover or Resume.
        if (IsRunFatal(e))
            throw;
        // Read-only again before anything else runs; when that fails, the run ends.
        runAll(pause.Recover);
        runAll(pause.Resume);
        return CannotName(e.message());
    }
    // The answer is parsed only after Resume has succeeded.
    return PgCallsRefusal(answer);
}
