/*
 * Names field types and sorts them into families (large objects, text large objects, binary,
 * character, date and time, integer) with plain comparisons. Several of the tests depend on the
 * enum's numeric order.
 */
#include "platform/dac/DacFieldTypes.h"

#include <array>

QString FieldTypeName(TFieldType type)
{
    // There is one entry per enumerator, ftUnknown through ftSingle (52 in all), in declaration
    // order, because the type's value indexes the array directly. An enumerator added after
    // ftSingle would fall outside the array.
    static const std::array<const char *, ftSingle + 1> names = {
        "ftUnknown",    "ftString",          "ftSmallint",      "ftInteger",     "ftWord",         "ftBoolean",
        "ftFloat",      "ftCurrency",        "ftBCD",           "ftDate",        "ftTime",         "ftDateTime",
        "ftBytes",      "ftVarBytes",        "ftAutoInc",       "ftBlob",        "ftMemo",         "ftGraphic",
        "ftFmtMemo",    "ftParadoxOle",      "ftDBaseOle",      "ftTypedBinary", "ftCursor",       "ftFixedChar",
        "ftWideString", "ftLargeint",        "ftADT",           "ftArray",       "ftReference",    "ftDataSet",
        "ftOraBlob",    "ftOraClob",         "ftVariant",       "ftInterface",   "ftIDispatch",    "ftGuid",
        "ftTimeStamp",  "ftFMTBcd",          "ftFixedWideChar", "ftWideMemo",    "ftOraTimeStamp", "ftOraInterval",
        "ftLongWord",   "ftShortint",        "ftByte",          "ftExtended",    "ftConnection",   "ftParams",
        "ftStream",     "ftTimeStampOffset", "ftObject",        "ftSingle"};
    // A value cast in from outside the enum's range is named ftUnknown instead of being used as an
    // index past the array.
    if (type < ftUnknown || type > ftSingle)
        return QStringLiteral("ftUnknown");
    return QString::fromLatin1(names[size_t(type)]);
}

bool IsBlobFieldType(TFieldType type)
{
    // By enum order, the range ftBlob..ftTypedBinary (15 to 21) takes in memo, graphic, formatted
    // memo and both OLE kinds.
    return (type >= ftBlob && type <= ftTypedBinary) || type == ftOraBlob || type == ftOraClob || type == ftWideMemo;
}

bool IsTextBlobFieldType(TFieldType type)
{
    return type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
}

bool IsLobParamType(TFieldType type)
{
    // Unlike IsBlobFieldType, this leaves out the two OLE kinds and ftTypedBinary.
    return type == ftBlob || type == ftMemo || type == ftGraphic || type == ftFmtMemo || type == ftOraBlob
        || type == ftOraClob || type == ftWideMemo;
}

bool IsBytesFieldType(TFieldType type)
{
    return type == ftBytes || type == ftVarBytes;
}

bool IsStringFieldType(TFieldType type)
{
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftFixedWideChar || type == ftGuid;
}

bool IsDateTimeFieldType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp || type == ftOraTimeStamp
        || type == ftTimeStampOffset;
}

bool IsIntegerFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftShortint:
    case ftByte:
    case ftLongWord: return true;
    default: return false;
    }
}
