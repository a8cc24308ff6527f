// One table's job: made fresh for each table of a run (or for the free query), it carries
// everything that is the table's own (its names and output file names, counters, the
// format of its data file and the facts its loader files need), so that nothing of one
// table is left for the next and two tables could be exported side by side.
#pragma once

#include <string>

#include "core/kinds.h"
#include "core/table_state.h"
#include "options/run_options.h"
#include "options/table_files.h"

namespace tavro {

// A table as the table list selects it: the name as given and, for a name the catalog
// gave, the catalog's own owner and name.
struct ListedTable {
  std::string name;
  bool fromCatalog = false;
  std::string catalogOwner;
  std::string catalogName;
  std::string nameCut;  // TableState::nameCut for a name the catalog gave cut
};

class KeyRanges;  // the key ranges of a split table (export/key_ranges.h)

struct TableJob {
  TableState table;     // names and scripts written
  TableFiles files;     // every output file name; set once the base name is claimed
  TableCounters counts;
  LoaderFacts loader;   // what the export learnt of the columns, for the loader files
  // The format of this table's data file: the resolved format, or for an AUTO run the
  // format settled by its first table (AUTO until one has).
  OutFormat format = kFormatCsv;
  long order = 0;       // the table's place in the table list (from 1); 0 for the free query
  bool moved = false;   // the table joined the command scripts of the run
  // A table read in key ranges (/SPLIT): what the export statement ends with for the first
  // range read (or the only one, /PART), the statement without it, and the ranges read on
  // the other connections; empty and null for a table read in one stream.
  std::string rangeClause;
  std::string exportStatement;
  KeyRanges* ranges = nullptr;
};

// A fresh job for listed (empty for the free query) in a run with options and facts: the
// format already settled, the time stamp of the last file headers, the run's start.
inline TableJob NewTableJob(const RunOptions& options, const RunFacts& facts, const ListedTable& listed) {
  TableJob job;
  job.table.currentTable = listed.name;
  job.table.fromCatalog = listed.fromCatalog;
  job.table.catalogOwner = listed.fromCatalog ? listed.catalogOwner : std::string();
  job.table.catalogName = listed.fromCatalog ? listed.catalogName : std::string();
  job.table.nameCut = listed.nameCut;
  job.counts.startTime = facts.StartTime();
  job.counts.timestamp = facts.Timestamp();
  const std::optional<OutFormat> settled = facts.SettledFormat();
  job.format = options.outFormat == kFormatAuto && settled ? *settled : options.outFormat;
  return job;
}

}  // namespace tavro
