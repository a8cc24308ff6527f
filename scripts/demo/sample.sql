-- A small shop: customers, products (with a picture as a binary column) and their orders.
-- Made for the demo: text with commas and quotes, numbers, dates, timestamps and NULLs.
CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  name VARCHAR(60) NOT NULL,
  city VARCHAR(40),
  email VARCHAR(80),
  since DATE
);
INSERT INTO customers VALUES (1, 'Ada Lovelace', 'London', 'ada@example.org', '1835-06-05');
INSERT INTO customers VALUES (2, 'Smith, John', 'Leeds', NULL, '2019-11-30');
INSERT INTO customers VALUES (3, 'Miles O''Brien', NULL, 'miles@example.org', '2021-02-28');
INSERT INTO customers VALUES (4, 'The "Quick" Fox Ltd', 'York', 'fox@example.org', NULL);

CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  name VARCHAR(60) NOT NULL,
  price NUMERIC(10,2),
  weight DOUBLE,
  photo BLOB
);
INSERT INTO products VALUES (10, 'Tea pot', 24.50, 1.25, x'89504E470D0A1A0A0000000D49484452');
INSERT INTO products VALUES (11, 'Cup, blue', 6.00, 0.3, NULL);
INSERT INTO products VALUES (12, 'Biscuit tin', 12.75, 0.875, x'FFD8FFE000104A464946');

CREATE TABLE orders (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  qty INTEGER NOT NULL,
  ordered_at TIMESTAMP,
  note VARCHAR(200)
);
INSERT INTO orders VALUES (100, 1, 10, 1, '2024-01-15 09:30:00', 'gift wrap');
INSERT INTO orders VALUES (101, 2, 11, 6, '2024-01-16 14:05:10', NULL);
INSERT INTO orders VALUES (102, 3, 12, 2, '2024-02-01 08:00:00', 'leave at the door,
ring twice');
INSERT INTO orders VALUES (103, 4, 10, 3, NULL, '');
