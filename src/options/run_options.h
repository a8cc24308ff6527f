// The resolved options of the run: plain data filled once by ResolveOptions and read as a
// constant from then on. Each field names the option and settings key that set it, and its
// default.
//
// This folder, options/, turns the command line and tavro.ini into these options, and holds
// the console and log the run writes to and the names of a table's output files. It sits
// on targets/ and core/, and knows nothing of the source.
#pragma once

#include <optional>
#include <string>

#include "core/kinds.h"
#include "targets/targets.h"

namespace tavro {

// The most streams (/PAR) a run opens: each is a connection to the source.
constexpr long kMaxStreams = 64;

struct RunOptions {
  int argCount = 0;                           // arguments, program name included
  std::string dataSource;                     // /D, [common] dsn; required
  std::string userName;                       // /U, [common] user
  std::string password;                       // /P, [common] pwd; never shown or logged
  std::optional<std::string> tableSpec;       // /T
  std::optional<std::string> viewSpec;        // /V
  std::optional<std::string> tableFileName;   // /TF
  std::optional<std::string> selectStatement; // /S, or the text of the /SF file
  std::optional<std::string> selectFile;      // /SF
  std::optional<std::string> excludeColumns;  // /EXC
  std::string outDir;                         // /DIR, [common] dir; ends in "\" when not empty
  std::string lobDir;                         // /LOBDIR, [common] lobdir; default outDir + "lobs\"
  bool ddlOnly = false;                       // /DDL
  char columnDelimiter = ' ';                 // /CDEL, [data] column_delimiter, by format
  char decimalPoint = 0;                      // /DECPT, [data] decimal_point; 0 keeps the period
  char statementDelimiter = ';';              // /STDEL, [ddl] statement_delimiter
  bool statementDelimiterDefault = true;      // no statement delimiter was set
  std::string statementTerminator;            // written after each generated statement
  std::optional<std::string> listFileName;    // /TABLST (may be empty); set means list-only mode
  long prefetchRows = 1000;                   // /R, [common] prefetchrows
  std::string outTableName;                   // /OTN
  std::string outFilesName;                   // /OFN (first table only)
  std::optional<std::string> outTextFile;     // /OTF
  std::string outSchemaName;                  // /OSN, [ddl] outschema
  bool emptySchema = false;                   // /EMPS, [ddl] empty_schema
  bool oneFileForDdl = true;                  // [ddl] onefile_for_ddl
  bool useConstraintNames = false;            // [ddl] use_constraint_names
  bool nonStop = false;                       // /NSTOP, [common] nonstop
  bool trace = false;                         // /TRACE
  OutFormat outFormat = kFormatCsv;           // /OF, [common] outformat; AUTO resolved at first export
  DbmsKind target = kDbmsUndefined;           // /TARGET, [common] target
  std::string targetName;                     // display name of the target
  const TargetDbms* targetDbms = &NoTarget(); // the row of the target (ChooseTarget sets all three)
  bool odbcFloatConversion = true;            // [data] odbc_float_conversion
  bool nonFiniteAsNull = false;               // [data] nonfinite: null (else fail)
  std::string clobConversionType;             // [data] clob_conversion_type, upper-cased
  bool lobsInFile = false;                    // /LOBIN, [data] lobs_infile, SQL Server/Sybase target
  bool placeLobsToEnd = true;                 // [data] place_lobs_to_end
  bool lobPack = false;                       // [data] lob_pack
  bool catalogsAhead = true;                  // [common] catalogs_ahead: read many tables' catalogs at once
  bool db2ShortTimestamp = false;             // [db2] short_timestamp
  bool mssqlShortDatetime = false;            // [mssql] short_datetime
  bool sqlplusExitCmd = true;                 // [oracle] sqlplus_exit_cmd
  // Tables exported at once, each on a connection of its own: /PAR, [common] parallel.
  long parallel = 1;
  // Key ranges a table with an integer key is read in, each on a connection of its own:
  // /SPLIT, [data] split; 1 reads every table in one stream.
  long split = 1;
  // Only this key range (from 1) of split, into a part file: /PART; 0 for every range.
  long part = 0;
  long startRow = 1;                          // /SROW
  long rowCount = -1;                         // /CNROWS; -1 all rows
  long insertCommitCount = 0;                 // [ddl] insert_commit_count
  std::string logName = "tavro.log";          // /LOG
  long loginTimeout = 30;                     // [common] login_timeout, seconds; 0 waits without end
  long queryTimeout = 600;                    // [common] query_timeout, seconds; 0 waits without end
  // Base name of the command scripts of the run (.sh and .cmd) that move every exported
  // table: /MOVE, [common] move_script; default "tavro_move".
  std::string moveScriptName = "tavro_move";
  std::string settingsPath;                   // current directory + "\tavro.ini"

  // What the target is and does; the no-target row without /TARGET.
  const TargetDbms& Target() const { return *targetDbms; }
  bool HasTarget() const { return target != kDbmsUndefined; }
  // A table's LOB values go into one file, each named in the data file by its place there
  // ([data] lob_pack): for a target whose loader reads such places, and
  // a table whose data file format (its job's) is a delimited one (a FIX field has no room).
  bool PacksLobs(OutFormat format) const {
    return lobPack && !lobsInFile && format != kFormatFix && Target().readsLobPlaces;
  }

  // The log file: logName as given when it is an absolute path, else in the output directory.
  std::string LogPath() const {
    const bool absolute = !logName.empty() && (logName[0] == '/' || logName[0] == '\\');
    return absolute ? logName : outDir + logName;
  }
};

// Sets the target of the options (its kind, name and row); nullptr for none.
inline void ChooseTarget(RunOptions& options, const TargetDbms* target) {
  options.targetDbms = target != nullptr ? target : &NoTarget();
  options.target = target != nullptr ? target->kind : kDbmsUndefined;
  options.targetName = target != nullptr ? target->displayName : "";
}

}  // namespace tavro
