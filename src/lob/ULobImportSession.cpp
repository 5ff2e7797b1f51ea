/*
 * Stores an import task's settings as the [Import] section of a task file, and reads them back.
 * Saving, loading, the fit check and the comparison all go through one Keys table of key names and
 * members. Saving first checks that the keys fit, then lets the base class save, then writes each
 * key. Loading reads the base part first, then the keys. The From and To texts, joined, give the
 * description.
 */
#include "lob/ULobImportSession.h"

#include "shell/UMyIniFile.h"

// The task file's [Import] keys, in the order they are written.
const TTaskFileKey<TLobImportSession> TLobImportSession::Keys[] = {
    {"Schema", &TLobImportSession::Schema},
    {"Table", &TLobImportSession::Table},
    {"LobField", &TLobImportSession::LobField},
    {"LoadFolder", &TLobImportSession::LoadFolder},
    {"IncludeSubFolder", &TLobImportSession::IncludeSubFolder},
    {"NameField", &TLobImportSession::NameField},
    {"HasFolderField", &TLobImportSession::HasFolderField},
    {"FolderField", &TLobImportSession::FolderField},
    {"IncludeNameExt", &TLobImportSession::IncludeNameExt},
    {"ImportType", &TLobImportSession::ImportType},
    {"ExtType", &TLobImportSession::ExtType},
    {"Ext", &TLobImportSession::Ext},
};

QString TLobImportSession::MruSubKey()
{
    return QStringLiteral("Software\\Kelvaron\\Quorvane\\ImportLobTasks");
}

TLobImportSession::TLobImportSession()
{
    MruList().SetSubKey(MruSubKey());
    SetFilter(QStringLiteral("Import Lob Task (*.ilt)|*.ilt"));
    SetDefaultExt(QStringLiteral("ilt"));
}

void TLobImportSession::SaveToFile(const QString &fileName)
{
    CheckSavable(); // before the file is named and backed up
    TTaskSession::SaveToFile(fileName);
    WriteToIniFile(fileName);
}

void TLobImportSession::CheckSavable() const
{
    CheckKeysFit(Section, Keys, *this);
}

void TLobImportSession::WriteToIniFile(const QString &fileName) const
{
    TIniFile ini(AbsolutePath(fileName));
    WriteKeys(ini, Section, Keys, *this);
}

void TLobImportSession::LoadFromFile(const QString &fileName)
{
    TTaskSession::LoadFromFile(fileName);
    const QString path = AbsolutePath(fileName);
    const TMyIniFile ini(path);
    ReadKeys(ini, path, Section, Keys, *this);
}

bool TLobImportSession::SameAs(const TTaskSession &other) const
{
    // A task of another kind casts to null, so it never counts as the same.
    const auto *o = dynamic_cast<const TLobImportSession *>(&other);
    return o && SameKeys(Keys, *this, *o);
}

bool TLobImportSession::IsBlank() const
{
    // Blank only while the task has no file name and its folder is empty or still
    // SelectADirectory. For example, an unsaved task whose LoadFolder is "/data" is not blank.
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
