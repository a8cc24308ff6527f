list(APPEND TAVRO_SOURCES
  src/core/files.cpp
  src/core/os_error.cpp
  src/core/text.cpp
)
