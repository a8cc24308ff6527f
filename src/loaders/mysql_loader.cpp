// MySQL: the client runs each script from its standard input; the load feeds it the LOAD
// DATA file base.ldi, which names the data file and its field and line terminators.
#include "core/kinds.h"
#include "core/text.h"
#include "loaders/loader_writers.h"
#include "source/field_layout.h"
#include "source/names.h"

namespace tavro {

namespace mysql {
namespace {

constexpr const char* kSection = "mysql";

// The client with the options every run needs: the files are UTF-8, and warnings (a value
// the server changed on its way in) are shown, not passed over. The LOAD DATA file is read
// by the client from the output directory (LOCAL), which the client must be allowed to do.
// Then the user and password options, as set.
std::string Client(const LoaderContext& ctx, bool load) {
  const Settings& settings = ctx.settings();
  std::string text = ctx.Program(settings.ReadBinDir(kSection), "mysql.exe", "mysql");
  text += " --default-character-set=utf8mb4 --show-warnings";
  if (load) text += " --local-infile=1";
  const std::string user = settings.Read(kSection, "user");
  if (!user.empty()) text.append(" ").append(ctx.Arg(std::string("--user=").append(user)));
  const std::string pwd = settings.Read(kSection, "pwd");
  if (!pwd.empty()) text.append(" ").append(ctx.Arg(std::string("--password=").append(pwd)));
  return text;
}

// The database as a word of the client's command line: a database that begins with "-"
// goes as --database=..., so the client never reads it as an option of its own.
std::string DatabaseArg(const LoaderContext& ctx, const std::string& database) {
  if (!database.empty() && database[0] == '-') return ctx.Arg("--database=" + database);
  return ctx.Arg(database);
}

// " database < file"; in the batch file an empty database leaves its blank in place.
std::string Input(const LoaderContext& ctx, const std::string& file) {
  const std::string database = ctx.settings().Read(kSection, "database");
  std::string text;
  if (!ctx.posix() || !database.empty()) text.append(" ").append(DatabaseArg(ctx, database));
  return text.append(" < ").append(ctx.PathArg(file));
}

void WriteScriptCommand(const LoaderContext& ctx, std::string& out, const std::string& script) {
  out += "the MySQL utility\n\n";
  out += Client(ctx, false) + Input(ctx, script);
}

// A column name in the LOAD DATA file: in backticks, an inner backtick doubled.
std::string Backticked(const std::string& name) {
  std::string out = "`";
  for (char c : name) {
    out += c;
    if (c == '`') out += c;
  }
  return out + "`";
}

// How one field of the data file becomes its column's value. A field goes into a user
// variable when it needs a conversion: NULL from an empty CSV field, bytes from the
// hexadecimal text of a binary LOB, a number for a bit, a FIX field cut from its row.
std::string FieldValue(OutFormat format, const ColumnDesc& column, const std::string& field) {
  std::string value = field;
  if (column.isLob && column.lobKind == 2) {
    value = "UNHEX(" + (format == kFormatTab ? field : "TRIM(" + field + ")") + ")";
  } else if (column.sqlType == SQL_BIT || column.bitCount > 0) {
    // A bit column takes a number, not its digits as a string of bytes.
    value = "CAST(" + field + " AS UNSIGNED)";
  }
  return value;
}

// " (`A`, @f2, ...)" and " SET `B` = ..., ..." for the data file's fields in their order.
void AppendFields(const LoaderContext& ctx, std::string& text) {
  const RunContext& run = ctx.run;
  const RunOptions& options = run.options;
  const OdbcSource& source = run.source;
  const bool fix = ctx.format() == kFormatFix;
  const bool csv = ctx.format() == kFormatCsv;
  const bool shortTimestamps =
      ShortTimestamps(source.profile, options.db2ShortTimestamp, options.mssqlShortDatetime);
  std::string fields;
  std::string sets;
  size_t start = 1;
  const int last = ctx.job().table.lastColumn;
  for (int i = 0; i < last && i < static_cast<int>(source.columns.size()); ++i) {
    const ColumnDesc& column = source.columns[static_cast<size_t>(i)];
    if (column.excluded) continue;
    const std::string name = Backticked(OneLine(column.name));
    FixPosition position = NextFixPosition(start, FixFieldWidth(column, shortTimestamps));
    std::string set;
    if (fix) {
      // The last field, a LOB, runs to the row's end.
      std::string cut = i + 1 == last && column.isLob
                            ? Format("SUBSTRING(@row, %zu)", position.first)
                            : Format("SUBSTRING(@row, %zu, %zu)", position.first, position.last - position.first + 1);
      std::string trimmed = "TRIM(TRAILING ' ' FROM " + cut + ")";
      // A blank field is NULL, or an empty text where the column takes no NULL.
      bool keepEmpty = column.nullable == SQL_NO_NULLS && (IsCharType(column.sqlType) || IsLongCharType(column.sqlType));
      std::string field = keepEmpty ? trimmed : "NULLIF(" + trimmed + ", BINARY '')";
      set = name + " = " + FieldValue(ctx.format(), column, field);
    } else {
      const std::string variable = Format("@f%d", i + 1);
      const std::string value = FieldValue(ctx.format(), column, variable);
      const bool text = IsCharType(column.sqlType) || IsLongCharType(column.sqlType) ||
                        (column.isLob && column.lobKind == 1);
      if (csv && text) {
        // An empty CSV field is NULL; one blank in quotes is the empty text, and a text of
        // blanks only carries one blank more.
        set = name + " = IF(LENGTH(" + variable + ") = 0, NULL, IF(LENGTH(TRIM(" + variable + ")) = 0, SUBSTRING(" +
              variable + ", 2), " + value + "))";
      } else if (csv) {
        // An empty CSV field is NULL: an empty text is written as one blank in quotes.
        set = name + " = IF(LENGTH(" + variable + ") = 0, NULL, " + value + ")";
      } else if (value != variable) {
        set = name + " = " + value;
      }
      if (!fields.empty()) fields += ", ";
      fields += set.empty() ? name : variable;
    }
    if (!set.empty()) {
      if (!sets.empty()) sets += ",\n     ";
      sets += set;
    }
  }
  text += " (" + (fix ? std::string("@row") : fields) + ")\n";
  if (!sets.empty()) text += " SET " + sets + "\n";
}

// The data file is named relative to the output directory, like every side file's names,
// and read by the client (LOCAL); backslashes and quotes are doubled to stay inside the
// quoted string. The file is described as the data file writer wrote it: UTF-8, CR LF row
// ends, the enclosure of CSV with no escape character, the escapes of a TAB file, the
// positions of a FIX file, and NULL told apart from empty values.
std::string LoadDataText(const LoaderContext& ctx) {
  const RunOptions& options = ctx.options();
  std::string text;
  // A column the constraints script numbers with AUTO_INCREMENT keeps a loaded 0 as 0.
  for (const ColumnDesc& c : ctx.run.source.columns) {
    if (c.carryAutoIncrement && !c.excluded) {
      text = "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO');\n";
      break;
    }
  }
  text += "LOAD DATA LOCAL INFILE '" + QuotedFileName(DoubleChar(ctx.dataFile, '\\')) + "'\n";
  text += " INTO TABLE " + OutputTableReference(ctx.run.source, ctx.job().table, options.target) + "\n";
  if (ctx.format() == kFormatFix) {
    // The whole row is read into one variable and cut at the positions of its fields,
    // which the data file writer pads in characters.
    text += " CHARACTER SET utf8mb4\n";
    text += " FIELDS TERMINATED BY '\\r\\n' ENCLOSED BY '' ESCAPED BY ''\n";
  } else {
    text += " CHARACTER SET utf8mb4\n";
  }
  if (ctx.format() == kFormatCsv) {
    text += Format(" FIELDS TERMINATED BY '%s'\n", QuotedFileName(DoubleChar(std::string(1, options.columnDelimiter), '\\')).c_str());
    text += " OPTIONALLY ENCLOSED BY '\"'\n";
    text += " ESCAPED BY ''\n";
  } else if (ctx.format() == kFormatTab) {
    text += " FIELDS TERMINATED BY '\\t'\n";
    text += " ESCAPED BY '\\\\'\n";
  }
  text += " LINES TERMINATED BY '\\r\\n'\n";
  AppendFields(ctx, text);
  return text;
}

void CreateLoadDataFile(const LoaderContext& ctx) {
  (void)WriteSideFile(ctx, LoadDataText(ctx), "Creating LOAD DATA command file",
                      "Writing LOAD DATA command file");
}

void WriteLoadCommand(LoaderContext& ctx, std::string& out) {
  out += "the MySQL LOAD DATA INFILE command\n\n";
  out += Client(ctx, true) + Input(ctx, ctx.loaderFile());
  CreateLoadDataFile(ctx);
}

// The client asked for the count alone: no column names, no table frame.
bool WriteRowCount(const LoaderContext& ctx, std::string& out, const std::string& table) {
  out += Client(ctx, false) + " --batch --skip-column-names";
  const std::string database = ctx.settings().Read(kSection, "database");
  if (!database.empty()) out.append(" ").append(DatabaseArg(ctx, database));
  const std::string query = "SELECT COUNT(*) FROM " + table;
  out += " -e ";
  out += ctx.posix() ? ShellWord(query) : "\"" + CommandText(query) + "\"";
  return true;
}

}  // namespace
}  // namespace mysql

const LoaderWriters kMySqlWriters = {
    "mysql", mysql::WriteScriptCommand, mysql::WriteLoadCommand, nullptr, nullptr, mysql::WriteRowCount, true,
};

}  // namespace tavro
