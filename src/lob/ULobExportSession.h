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
    // given), then drops a final ";". The database itself judges the text:
    // the exporter runs it as one statement that only reads
    // (TUniQueryOptions::OneReadingStatement).
    void BuildQuery(const TDBHelper &helper, const QString &qualifiedTable = QString());
    void RemoveTrailingSemicolon();
    // The select text with Where appended: after one blank when Where starts
    // with "where" or "limit", else after " where ".
    QString AddWhereClause(const QString &selectText) const;

private:
    // SubFolderCreateType, or the yes/no switch older files kept instead.
    static void ReadSubFolderCreateType(const TIniFile &ini, const QString &fileName, const QString &section,
                                        TLobExportSession &session);
};
