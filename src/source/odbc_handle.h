// Owners of ODBC handles: each frees its handle exactly once, at the latest when it goes.
#pragma once

#include <sql.h>
#include <sqlext.h>

namespace tavro {

// The environment handle; freed (SQLFreeEnv) by Free or when destroyed.
class EnvHandle {
 public:
  EnvHandle() = default;
  ~EnvHandle() { (void)Free(); }
  EnvHandle(const EnvHandle&) = delete;
  EnvHandle& operator=(const EnvHandle&) = delete;

  // SQLAllocEnv; the handle is held when that succeeds (with or without information).
  SQLRETURN Alloc() {
    (void)Free();
    SQLHENV h = nullptr;
    SQLRETURN rc = SQLAllocEnv(&h);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) h_ = h;
    return rc;
  }
  // SQLFreeEnv's result (SQL_SUCCESS when nothing is held); the handle is kept when the
  // driver manager refuses (a connection still allocated).
  SQLRETURN Free() {
    if (h_ == nullptr) return SQL_SUCCESS;
    SQLRETURN rc = SQLFreeEnv(h_);
    if (rc == SQL_SUCCESS) h_ = nullptr;
    return rc;
  }
  SQLHENV get() const { return h_; }

 private:
  SQLHENV h_ = nullptr;
};

// A connection handle and whether it is connected; when destroyed it is disconnected and
// freed. Its statements must be gone first.
class ConnHandle {
 public:
  ConnHandle() = default;
  ~ConnHandle() {
    if (Disconnect() == SQL_SUCCESS) Free();
  }
  ConnHandle(const ConnHandle&) = delete;
  ConnHandle& operator=(const ConnHandle&) = delete;

  // SQLAllocConnect on env; the handle is held when that succeeds.
  SQLRETURN Alloc(SQLHENV env) {
    Free();
    SQLHDBC h = nullptr;
    SQLRETURN rc = SQLAllocConnect(env, &h);
    if (rc == SQL_SUCCESS) h_ = h;
    return rc;
  }
  void MarkConnected() { connected_ = true; }
  // SQLDisconnect's result when connected (SQL_SUCCESS otherwise); connected no more when
  // it succeeds.
  SQLRETURN Disconnect() {
    if (h_ == nullptr || !connected_) return SQL_SUCCESS;
    SQLRETURN rc = SQLDisconnect(h_);
    if (rc == SQL_SUCCESS) connected_ = false;
    return rc;
  }
  void Free() {
    if (h_ == nullptr) return;
    SQLFreeConnect(h_);
    h_ = nullptr;
    connected_ = false;
  }
  SQLHDBC get() const { return h_; }

 private:
  SQLHDBC h_ = nullptr;
  bool connected_ = false;
};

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
