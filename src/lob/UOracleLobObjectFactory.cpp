/*
 * Maps ftBlob, ftMemo and ftOraClob to their own grid images; every other field type gets "1".
 */
#include "lob/UOracleLobObjectFactory.h"

QString TOracleLobObjectFactory::GetLobImageIndex(TFieldType fieldType)
{
    switch (fieldType) {
    case ftBlob: return QStringLiteral("4");
    case ftMemo: return QStringLiteral("3");
    case ftOraClob: return QStringLiteral("2");
    default: return QStringLiteral("1");
    }
}
