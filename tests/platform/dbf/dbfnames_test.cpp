// Names of DBF tables and fields as the engine presents them: field names in
// the table's code page, names like SQL keywords usable once quoted.
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using dbf::Format;
using dbftest::Conn;

// An OEM table names its fields in its code page: the engine shows them as
// that code page reads them, and SQL reaches the column by that name.
TEST(DbfNames, FieldNamesAreReadInTheTablesCodePage)
{
    struct Case {
        quint8 driver;
        QByteArray nameBytes;
        QString name;
    };
    const QList<Case> cases = {
        {0x01, "R\x82SUM\x82", QStringLiteral("R\u00e9SUM\u00e9")},   // code page 437
        {0x65, "\x88\x8C\x9F", QStringLiteral("\u0418\u041C\u042F")}, // code page 866
        {0xC9, "\xC8\xCC\xDF", QStringLiteral("\u0418\u041C\u042F")}, // windows-1251
        {0x03, "PRI\x8A", QStringLiteral("PRI\u0160")},               // windows-1252
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfnames"));
        {
            Conn conn(dir, Format::DBase4);
            conn.exec(QStringLiteral("create table t (NAME Varchar(10), M Memo)"));
            conn.exec(QStringLiteral("insert into t values ('r1', 'memo')"));
        }
        const QString path = QDir(dir).filePath(QStringLiteral("t.dbf"));
        QByteArray table = dbftest::readFile(path);
        table[29] = char(c.driver);
        QByteArray name = c.nameBytes;
        name.resize(11, '\0');
        table.replace(64, 11, name); // the second field's descriptor
        dbftest::writeFile(path, table);

        Conn conn(dir, Format::DBase4);
        const QList<QVariantList> columns = conn.query(QStringLiteral("select name from pragma_table_info('t')"));
        ASSERT_EQ(columns.size(), 2);
        EXPECT_EQ(columns[1][0].toString(), c.name);
        EXPECT_EQ(conn.scalar(QStringLiteral("select [%1] from t").arg(c.name)).toString(), QStringLiteral("memo"));
    }
}
