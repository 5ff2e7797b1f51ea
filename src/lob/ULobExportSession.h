#pragma once
// The export task: which column of which table or query goes to files, how
// the files are named and grouped into sub-folders. Kept in ".elt" files,
// section [Export].
#include "lob/UTaskSession.h"

class TDBHelper;

class TLobExportSession : public TTaskSession {
public:
    // Where the recently used export task files are listed.
    static QString MruSubKey();
    static inline const QString Section = QStringLiteral("Export");
    // The keys of the [Export] section, in the order they are written.
    static const TTaskFileKey<TLobExportSession> Keys[];

    TLobExportSession();

    int FromType = 0; // 0 table (with Where), 1 query
    QString Schema;
    QString Table;
    QString Where;
    QString Query; // the select the exporter runs; empty: built from the table settings
    QString LobField;
    int NameType = 0; // 0 by NameField, otherwise by serial number
    QString NameField;
    int ExtType = 0; // 0 from ExtField, otherwise the fixed Ext
    QString ExtField;
    QString Ext;
    QString UnloadFolder;
    int SubFolderCreateType = 0; // 0 none, 1 numbered per SubCount files, 2 per SubField value
    int SubCount = 0;
    QString SubField;

    // 1 and 2 are kept, anything else becomes 0.
    void SetSubFolderCreateType(int value);

    void SaveToFile(const QString &fileName) override;
    void CheckSavable() const override;
    QString SectionName() const override { return Section; }
    void LoadFromFile(const QString &fileName) override;
    bool SameAs(const TTaskSession &other) const override;
    void WriteToIniFile(const QString &fileName) const override;
    bool IsBlank() const override;
    std::unique_ptr<TTaskSession> NewSession() const override;
    QString GetDescription() const override;

    QString GetFromText() const;
    QString GetToText() const;

    // Fills Query from the table settings when it is empty (names quoted and
    // the table qualified by the dialect given, or as qualifiedTable when
    // given), then drops what follows the statement's final ";" when that is
    // blanks and comments only, and the ";".
    void BuildQuery(const TDBHelper &helper, const QString &qualifiedTable = QString());
    void RemoveTrailingSemicolon();
    // The select text with Where appended: after one blank when Where starts
    // with "where" or "limit", else after " where ".
    QString AddWhereClause(const QString &selectText) const;

    // True when the statement can only change data or schema (insert,
    // update, delete, merge, truncate, drop, create, alter, grant, revoke and
    // the like, also behind EXPLAIN), or does not begin with a word. Reading
    // statements, procedure calls (CALL, EXEC), PRAGMA, SHOW and the others
    // are left to the server.
    static bool ChangesData(const QString &sql);
    // True when a ";" outside quotes and comments is followed by another
    // statement. The text is read both with standard quoting (and
    // PostgreSQL's $$ strings) and with MySQL's (backslash escapes, "#"
    // comments): a second statement in either counts, and so does a quote or
    // comment that neither reading can close. A trailing ";" is no second statement.
    static bool HasSecondStatement(const QString &sql);
    // The text up to the ";" that ends its only statement, when comments
    // (with blanks and further ";") follow it: both readings above must end
    // the statement at that ";", and one of them see only comments after it.
    // Otherwise the text as it is.
    static QString WithoutEmptyTail(const QString &sql);
    // True when the statement is a COPY, or holds INTO OUTFILE or INTO
    // DUMPFILE outside quotes and comments: the server writes a file (or
    // runs a program) however read-only its transaction is.
    static bool WritesServerFiles(const QString &sql);
    // An export must never change data: throws, naming Query, when it
    // changes data or schema or holds a second statement after the first.
    void CheckQueryReads() const;

private:
    // SubFolderCreateType, or the yes/no switch older files kept instead.
    static void ReadSubFolderCreateType(const TIniFile &ini, const QString &fileName, const QString &section,
                                        TLobExportSession &session);
};
