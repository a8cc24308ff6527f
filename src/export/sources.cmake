list(APPEND TAVRO_SOURCES
  src/export/data_file.cpp
  src/export/export_report.cpp
  src/export/export_table.cpp
  src/export/key_ranges.cpp
  src/export/lob_output.cpp
  src/export/value_encoder.cpp
  src/export/csv_encoder.cpp
  src/export/tab_encoder.cpp
  src/export/fix_encoder.cpp
  src/export/ins_encoder.cpp
)
