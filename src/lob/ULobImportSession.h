#pragma once
// The import task: which folder's files go into which table column, and how
// each file's name becomes the key value. Kept in ".ilt" files, section [Import].
#include "lob/UTaskSession.h"

class TLobImportSession : public TTaskSession {
public:
    // Where the recently used import task files are listed.
    static QString MruSubKey();
    static inline const QString Section = QStringLiteral("Import");
    // The keys of the [Import] section, in the order they are written.
    static const TTaskFileKey<TLobImportSession> Keys[];

    TLobImportSession();

    QString Schema;
    QString Table;
    QString LobField;
    QString LoadFolder;
    bool IncludeSubFolder = false;
    QString NameField;
    bool HasFolderField = false;
    QString FolderField;
    bool IncludeNameExt = false;
    int ImportType = 0; // 0 insert, otherwise update
    int ExtType = 0;    // 0 all files, 1 custom extension (the form's choice)
    QString Ext;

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
};
