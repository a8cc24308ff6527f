// Row records of the catalog queries: the table list and the views that the table list
// reads, and the keys, constraints, indexes, defaults and comments that the DDL writers read.
// Each field is bound with SQLBindCol and has its own length indicator (SQL_NULL_DATA marks a
// NULL). Character fields are terminated and cut to fit; short fields are bound as
// SQL_C_SHORT.
#pragma once

#include <sql.h>
#include <sqlext.h>

namespace tavro {

// Buffer lengths the records bind with (the terminator included). A name holds up to 1024
// bytes, above the limit of every source the system knows (63 to 256 bytes): a longer name is
// seen as cut by its length and never used as if it were whole.
constexpr SQLLEN kCatalogNameBuffer = 1025;
constexpr SQLLEN kCatalogTextBuffer = 3999;

// Bound row of the table catalog query; each text bound with buffer length kCatalogNameBuffer.
struct TableCatalogRow {
  char owner[kCatalogNameBuffer + 1] = {};
  char name[kCatalogNameBuffer + 1] = {};
  char type[kCatalogNameBuffer + 2] = {};
  SQLLEN ownerLength = 0;
  SQLLEN nameLength = 0;
  SQLLEN typeLength = 0;
  // TABLE_CAT: the owner of a MySQL-family row, whose drivers report no schema.
  char catalog[kCatalogNameBuffer + 1] = {};
  SQLLEN catalogLength = 0;
};

// Bound row of the view query; the text is bound with buffer length 3999.
constexpr SQLLEN kViewTextBuffer = 3999;
struct ViewRow {
  char owner[kCatalogNameBuffer + 1] = {};
  char name[kCatalogNameBuffer + 1] = {};
  char text[4002] = {};
  SQLLEN ownerLength = 0;
  SQLLEN nameLength = 0;
  SQLLEN textLength = 0;
};

struct IndexRow {            // SQLStatistics columns 2-10
  char TABLE_SCHEM[kCatalogNameBuffer] = {};
  char TABLE_NAME[kCatalogNameBuffer] = {};
  SQLSMALLINT NON_UNIQUE = 0;
  char INDEX_QUALIFIER[kCatalogNameBuffer] = {};
  char INDEX_NAME[kCatalogNameBuffer] = {};
  SQLSMALLINT TYPE = 0;
  SQLSMALLINT ORDINAL_POSITION = 0;
  char COLUMN_NAME[kCatalogNameBuffer] = {};
  char ASC_OR_DESC[2] = {};
  SQLLEN TABLE_SCHEMLength = 0;
  SQLLEN TABLE_NAMELength = 0;
  SQLLEN NON_UNIQUELength = 0;
  SQLLEN INDEX_QUALIFIERLength = 0;
  SQLLEN INDEX_NAMELength = 0;
  SQLLEN TYPELength = 0;
  SQLLEN ORDINAL_POSITIONLength = 0;
  SQLLEN COLUMN_NAMELength = 0;
  SQLLEN ASC_OR_DESCLength = 0;
  // Column 1: the owner of a MySQL-family row, whose drivers report the database as catalog.
  char TABLE_CAT[kCatalogNameBuffer] = {};
  SQLLEN TABLE_CATLength = 0;
};

struct PrimaryKeyRow {       // SQLPrimaryKeys 2-6, or SQLStatistics for Access
  char TABLE_SCHEM[kCatalogNameBuffer] = {};
  char TABLE_NAME[kCatalogNameBuffer] = {};
  char COLUMN_NAME[kCatalogNameBuffer] = {};
  SQLSMALLINT KEY_SEQ = 0;
  char PK_NAME[kCatalogNameBuffer] = {};
  SQLLEN TABLE_SCHEMLength = 0;
  SQLLEN TABLE_NAMELength = 0;
  SQLLEN COLUMN_NAMELength = 0;
  SQLLEN KEY_SEQLength = 0;
  SQLLEN PK_NAMELength = 0;
  char TABLE_CAT[kCatalogNameBuffer] = {};  // column 1, read as the owner of a MySQL-family row
  SQLLEN TABLE_CATLength = 0;
};

struct UniqueKeyRow {
  char CONSTRAINT_NAME[kCatalogNameBuffer] = {};
  char COLUMN_NAME[kCatalogNameBuffer] = {};
  SQLSMALLINT POSITION = 0;
  SQLLEN CONSTRAINT_NAMELength = 0;
  SQLLEN COLUMN_NAMELength = 0;
  SQLLEN POSITIONLength = 0;
};

struct ForeignKeyRow {       // SQLForeignKeys 2-4 and 6-13
  char PKTABLE_SCHEM[kCatalogNameBuffer] = {};
  char PKTABLE_NAME[kCatalogNameBuffer] = {};
  char PKCOLUMN_NAME[kCatalogNameBuffer] = {};
  char FKTABLE_SCHEM[kCatalogNameBuffer] = {};
  char FKTABLE_NAME[kCatalogNameBuffer] = {};
  char FKCOLUMN_NAME[kCatalogNameBuffer] = {};
  SQLSMALLINT KEY_SEQ = 0;
  SQLSMALLINT UPDATE_RULE = 0;
  SQLSMALLINT DELETE_RULE = 0;
  char FK_NAME[kCatalogNameBuffer] = {};
  char PK_NAME[kCatalogNameBuffer] = {};
  SQLLEN PKTABLE_SCHEMLength = 0;
  SQLLEN PKTABLE_NAMELength = 0;
  SQLLEN PKCOLUMN_NAMELength = 0;
  SQLLEN FKTABLE_SCHEMLength = 0;
  SQLLEN FKTABLE_NAMELength = 0;
  SQLLEN FKCOLUMN_NAMELength = 0;
  SQLLEN KEY_SEQLength = 0;
  SQLLEN UPDATE_RULELength = 0;
  SQLLEN DELETE_RULELength = 0;
  SQLLEN FK_NAMELength = 0;
  SQLLEN PK_NAMELength = 0;
  char PKTABLE_CAT[kCatalogNameBuffer] = {};  // columns 1 and 5, read as the owners of a
  char FKTABLE_CAT[kCatalogNameBuffer] = {};  // MySQL-family row
  SQLLEN PKTABLE_CATLength = 0;
  SQLLEN FKTABLE_CATLength = 0;
};

struct CheckRow {
  char CONSTRAINT_NAME[kCatalogNameBuffer] = {};
  char CHECK_CONDITION[kCatalogTextBuffer] = {};
  SQLLEN CONSTRAINT_NAMELength = 0;
  SQLLEN CHECK_CONDITIONLength = 0;
};

struct DefaultRow {
  char COLUMN_NAME[kCatalogNameBuffer] = {};
  char COLUMN_DEF[kCatalogTextBuffer] = {};
  SQLLEN COLUMN_NAMELength = 0;
  SQLLEN COLUMN_DEFLength = 0;
};

struct ColumnNullRow {       // SQLColumns 1-4 and 11
  char TABLE_CAT[kCatalogNameBuffer] = {};  // read as the owner of a MySQL-family row
  char TABLE_SCHEM[kCatalogNameBuffer] = {};
  char TABLE_NAME[kCatalogNameBuffer] = {};
  char COLUMN_NAME[kCatalogNameBuffer] = {};
  SQLSMALLINT NULLABLE = 0;
  SQLLEN TABLE_CATLength = 0;
  SQLLEN TABLE_SCHEMLength = 0;
  SQLLEN TABLE_NAMELength = 0;
  SQLLEN COLUMN_NAMELength = 0;
  SQLLEN NULLABLELength = 0;
};

struct CommentRow {          // COLUMN_NAME is NULL in the row of the table's own comment
  char COLUMN_NAME[kCatalogNameBuffer] = {};
  char REMARKS[kCatalogTextBuffer] = {};
  SQLLEN COLUMN_NAMELength = 0;
  SQLLEN REMARKSLength = 0;
};

}  // namespace tavro
