// Move-only owners of ODBC handles: each frees its handle exactly once.
#pragma once

#include <sql.h>
#include <sqlext.h>

namespace tavro {

// A statement handle, dropped (SQL_DROP) when reset or destroyed.
class StmtHandle {
 public:
  StmtHandle() = default;
  ~StmtHandle() { Drop(); }
  StmtHandle(const StmtHandle&) = delete;
  StmtHandle& operator=(const StmtHandle&) = delete;
  StmtHandle(StmtHandle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  StmtHandle& operator=(StmtHandle&& o) noexcept {
    if (this != &o) {
      Drop();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }

  // Allocates a new statement on the connection (dropping any held one).
  [[nodiscard]] SQLRETURN Alloc(SQLHDBC dbc) {
    Drop();
    SQLHSTMT h = nullptr;
    SQLRETURN rc = SQLAllocStmt(dbc, &h);
    if (rc == SQL_SUCCESS) h_ = h;
    return rc;
  }
  // SQLFreeStmt with SQL_DROP; returns its result (SQL_SUCCESS when nothing is held).
  SQLRETURN Drop() {
    if (h_ == nullptr) return SQL_SUCCESS;
    SQLRETURN rc = SQLFreeStmt(h_, SQL_DROP);
    h_ = nullptr;
    return rc;
  }
  SQLHSTMT get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  SQLHSTMT h_ = nullptr;
};

}  // namespace tavro
