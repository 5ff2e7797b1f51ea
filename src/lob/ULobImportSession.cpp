#include "lob/ULobImportSession.h"

#include "shell/UMyIniFile.h"

QString TLobImportSession::MruSubKey() { return QStringLiteral("Software\\Kelvaron\\Quorvane\\ImportLobTasks"); }

TLobImportSession::TLobImportSession()
{
    MruList().SetSubKey(MruSubKey());
    SetFilter(QStringLiteral("Import Lob Task (*.ilt)|*.ilt"));
    SetDefaultExt(QStringLiteral("ilt"));
}

void TLobImportSession::SaveToFile(const QString &fileName)
{
    TTaskSession::SaveToFile(fileName);
    WriteToIniFile(fileName);
}

void TLobImportSession::WriteToIniFile(const QString &fileName) const
{
    TIniFile ini(AbsolutePath(fileName));
    ini.WriteString(Section, QStringLiteral("Schema"), Schema);
    ini.WriteString(Section, QStringLiteral("Table"), Table);
    ini.WriteString(Section, QStringLiteral("LobField"), LobField);
    ini.WriteString(Section, QStringLiteral("LoadFolder"), LoadFolder);
    ini.WriteBool(Section, QStringLiteral("IncludeSubFolder"), IncludeSubFolder);
    ini.WriteString(Section, QStringLiteral("NameField"), NameField);
    ini.WriteBool(Section, QStringLiteral("HasFolderField"), HasFolderField);
    ini.WriteString(Section, QStringLiteral("FolderField"), FolderField);
    ini.WriteBool(Section, QStringLiteral("IncludeNameExt"), IncludeNameExt);
    ini.WriteInteger(Section, QStringLiteral("ImportType"), ImportType);
    ini.WriteInteger(Section, QStringLiteral("ExtType"), ExtType);
    ini.WriteString(Section, QStringLiteral("Ext"), Ext);
}

void TLobImportSession::LoadFromFile(const QString &fileName)
{
    TTaskSession::LoadFromFile(fileName);
    const QString path = AbsolutePath(fileName);
    const TMyIniFile ini(path);
    Schema = ini.ReadString(Section, QStringLiteral("Schema"), QString());
    Table = ini.ReadString(Section, QStringLiteral("Table"), QString());
    LobField = ini.ReadString(Section, QStringLiteral("LobField"), QString());
    LoadFolder = ini.ReadString(Section, QStringLiteral("LoadFolder"), QString());
    IncludeSubFolder = ReadYesNo(ini, path, Section, QStringLiteral("IncludeSubFolder"), false);
    NameField = ini.ReadString(Section, QStringLiteral("NameField"), QString());
    HasFolderField = ReadYesNo(ini, path, Section, QStringLiteral("HasFolderField"), false);
    FolderField = ini.ReadString(Section, QStringLiteral("FolderField"), QString());
    IncludeNameExt = ReadYesNo(ini, path, Section, QStringLiteral("IncludeNameExt"), false);
    ImportType = ReadNumber(ini, path, Section, QStringLiteral("ImportType"), 0);
    ExtType = ReadNumber(ini, path, Section, QStringLiteral("ExtType"), 0);
    Ext = ini.ReadString(Section, QStringLiteral("Ext"), QString());
}

bool TLobImportSession::SameAs(const TTaskSession &other) const
{
    const auto *o = dynamic_cast<const TLobImportSession *>(&other);
    return o && Schema == o->Schema && Table == o->Table && LobField == o->LobField
        && LoadFolder == o->LoadFolder && IncludeSubFolder == o->IncludeSubFolder
        && NameField == o->NameField && HasFolderField == o->HasFolderField
        && FolderField == o->FolderField && IncludeNameExt == o->IncludeNameExt
        && ImportType == o->ImportType && ExtType == o->ExtType && Ext == o->Ext;
}

bool TLobImportSession::IsBlank() const
{
    return FileName().isEmpty() && (LoadFolder.isEmpty() || LoadFolder == SelectADirectory);
}

std::unique_ptr<TTaskSession> TLobImportSession::NewSession() const
{
    return std::make_unique<TLobImportSession>();
}

QString TLobImportSession::GetFromText() const
{
    return QStringLiteral("From : ") + LoadFolder;
}

QString TLobImportSession::GetToText() const
{
    return QStringLiteral("To : ") + Table;
}

QString TLobImportSession::GetDescription() const
{
    return GetFromText() + QStringLiteral("\r\n") + GetToText();
}
