#pragma once
// Field and parameter data types of the data-access layer. The order matters:
// the numeric values are stored and compared elsewhere (ftBlob = 15,
// ftMemo = 16, ftOraBlob = 30, ftOraClob = 31, ftWideMemo = 39).
#include <QString>

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle
};

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// "ftBlob", "ftWideMemo", ...
QString FieldTypeName(TFieldType type);
// The large-object kinds: a field of one of these types is a BLOB field
// (binary and text alike).
bool IsBlobFieldType(TFieldType type);
// Large-object kinds that hold text (memo, formatted memo, CLOB, wide memo).
bool IsTextBlobFieldType(TFieldType type);
// Types a parameter can be loaded from a file or stream as.
bool IsLobParamType(TFieldType type);
// Fixed and variable binary types (not large objects).
bool IsBytesFieldType(TFieldType type);
// Character types (fixed, variable, wide).
bool IsStringFieldType(TFieldType type);
bool IsDateTimeFieldType(TFieldType type);
// Whole-number types of every width, signed and unsigned.
bool IsIntegerFieldType(TFieldType type);
