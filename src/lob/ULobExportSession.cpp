/*
 * The export task's settings and how they live in an ".elt" file. The Keys table drives writing,
 * reading, the savability check and the comparison of two tasks, so each saved field needs one
 * entry there. BuildQuery turns the table settings into the select the exporter runs. The From and
 * To texts describe the task.
 */
#include "lob/ULobExportSession.h"

#include "db/UDBHelper.h"
#include "shell/UMyIniFile.h"

// The task file's [Export] keys, in the order they are written.
const TTaskFileKey<TLobExportSession> TLobExportSession::Keys[] = {
    {"FromType", &TLobExportSession::FromType},
    {"Schema", &TLobExportSession::Schema},
    {"Table", &TLobExportSession::Table},
    {"Where", &TLobExportSession::Where, true},
    {"Query", &TLobExportSession::Query, true},
    {"LobField", &TLobExportSession::LobField},
    {"NameType", &TLobExportSession::NameType},
    {"NameField", &TLobExportSession::NameField},
    {"ExtType", &TLobExportSession::ExtType},
    {"ExtField", &TLobExportSession::ExtField},
    {"Ext", &TLobExportSession::Ext},
    {"UnloadFolder", &TLobExportSession::UnloadFolder},
    {"SubFolderCreateType", &TLobExportSession::SubFolderCreateType, false,
     &TLobExportSession::ReadSubFolderCreateType},
    {"SubCount", &TLobExportSession::SubCount},
    {"SubField", &TLobExportSession::SubField},
};

QString TLobExportSession::MruSubKey()
{
    return QStringLiteral("Software\\Kelvaron\\Quorvane\\ExportLobTasks");
}

TLobExportSession::TLobExportSession()
{
    // Points the recent-files list at this task kind's sub key, and gives the file dialog its
    // filter and default extension.
    MruList().SetSubKey(MruSubKey());
    SetFilter(QStringLiteral("Export Lob Task (*.elt)|*.elt"));
    SetDefaultExt(QStringLiteral("elt"));
}

void TLobExportSession::SetSubFolderCreateType(int value)
{
    // For example, 3 or -1 become 0, which means no sub-folders.
    SubFolderCreateType = (value == 1 || value == 2) ? value : 0;
}

void TLobExportSession::SaveToFile(const QString &fileName)
{
    CheckSavable(); // before the file is named and backed up
    TTaskSession::SaveToFile(fileName);
    // The base class saves its part first; the [Export] section then goes into the same file, by
    // its absolute path.
    WriteToIniFile(fileName);
}

void TLobExportSession::CheckSavable() const
{
    CheckKeysFit(Section, Keys, *this);
}

void TLobExportSession::WriteToIniFile(const QString &fileName) const
{
    TIniFile ini(AbsolutePath(fileName));
    WriteKeys(ini, Section, Keys, *this);
}

void TLobExportSession::LoadFromFile(const QString &fileName)
{
    TTaskSession::LoadFromFile(fileName);
    const QString path = AbsolutePath(fileName);
    const TMyIniFile ini(path);
    ReadKeys(ini, path, Section, Keys, *this);
}

void TLobExportSession::ReadSubFolderCreateType(const TIniFile &ini, const QString &fileName, const QString &section,
                                                TLobExportSession &session)
{
    // -1 marks a missing key, because 0 is a valid stored value.
    const int value = ReadNumber(ini, fileName, section, QStringLiteral("SubFolderCreateType"), -1);
    if (value != -1)
        session.SetSubFolderCreateType(value);
    else // files of older versions kept only a yes/no switch
        session.SubFolderCreateType =
            ReadYesNo(ini, fileName, section, QStringLiteral("CreateSubFolder"), false) ? 1 : 0;
}

bool TLobExportSession::SameAs(const TTaskSession &other) const
{
    // A task of another type never matches; otherwise every key in Keys must match.
    const auto *o = dynamic_cast<const TLobExportSession *>(&other);
    return o && SameKeys(Keys, *this, *o);
}

bool TLobExportSession::IsBlank() const
{
    // A task that was never saved and still has no real target folder counts as blank.
    return FileName().isEmpty() && (UnloadFolder.isEmpty() || UnloadFolder == SelectADirectory);
}

std::unique_ptr<TTaskSession> TLobExportSession::NewSession() const
{
    return std::make_unique<TLobExportSession>();
}

QString TLobExportSession::GetFromText() const
{
    if (FromType == 0)
        return QStringLiteral("From : ") + Table;
    if (FromType == 1)
        return QStringLiteral("From : ") + Query;
    return QString();
}

QString TLobExportSession::GetToText() const
{
    return QStringLiteral("To : ") + UnloadFolder;
}

QString TLobExportSession::GetDescription() const
{
    return GetFromText() + QStringLiteral("\r\n") + GetToText();
}

void TLobExportSession::RemoveTrailingSemicolon()
{
    if (Query.endsWith(u';'))
        Query.chop(1);
}

QString TLobExportSession::AddWhereClause(const QString &selectText) const
{
    // The test uses a trimmed lower-case copy, but Where is appended as typed: "id > 5" gives "...
    // where id > 5", and "LIMIT 10" gives "... LIMIT 10".
    const QString condition = Where.trimmed().toLower();
    if (condition.isEmpty())
        return selectText;
    if (condition.startsWith(QStringLiteral("where")) || condition.startsWith(QStringLiteral("limit")))
        return selectText + u' ' + Where;
    return selectText + QStringLiteral(" where ") + Where;
}

void TLobExportSession::BuildQuery(const TDBHelper &helper, const QString &qualifiedTable)
{
    // Only an empty Query is built; a written one is kept and only loses its final ";". Columns
    // come as lob, name, ext, sub-folder, each one only when the task reads it from a column. For
    // example, NameType 0, ExtType 1 and no sub-folders give "select lob,name from t".
    if (Query.isEmpty()) {
        QString sql = QStringLiteral("select ") + helper.QuoteIdentifier(LobField);
        if (NameType == 0)
            sql += u',' + helper.QuoteIdentifier(NameField);
        if (ExtType == 0)
            sql += u',' + helper.QuoteIdentifier(ExtField);
        if (SubFolderCreateType == 2)
            sql += u',' + helper.QuoteIdentifier(SubField);
        sql += QStringLiteral(" from ")
            + (qualifiedTable.isEmpty() ? helper.GetQualifiedName(Schema, Table) : qualifiedTable);
        Query = AddWhereClause(sql);
    }
    // Only one ";" goes: "x;;" keeps one, and a ";" followed by blanks stays.
    RemoveTrailingSemicolon();
}
