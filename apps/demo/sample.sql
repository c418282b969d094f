-- The demo's sample database: customers and their orders.
CREATE TABLE customer (
  custno INTEGER PRIMARY KEY,
  company VARCHAR(40) NOT NULL,
  city VARCHAR(30),
  country VARCHAR(30),
  phone VARCHAR(20)
);
CREATE INDEX customer_company ON customer (company);
CREATE INDEX customer_city ON customer (city, company);
CREATE INDEX customer_country ON customer (country, city);

CREATE TABLE orders (
  orderno INTEGER PRIMARY KEY,
  custno INTEGER NOT NULL REFERENCES customer (custno),
  saledate DATE NOT NULL,
  amount NUMERIC(10, 2) NOT NULL,
  payment VARCHAR(10)
);
CREATE INDEX orders_cust ON orders (custno, saledate);
CREATE INDEX orders_amount ON orders (custno, amount);

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO customer (custno, company, city, country, phone)
SELECT 1000 + i,
       (SELECT w FROM (SELECT 'Blue' AS w, 0 AS k UNION ALL SELECT 'Coral', 1 UNION ALL SELECT 'Delta', 2
                       UNION ALL SELECT 'Ember', 3 UNION ALL SELECT 'Fjord', 4 UNION ALL SELECT 'Granite', 5
                       UNION ALL SELECT 'Harbour', 6 UNION ALL SELECT 'Iris', 7 UNION ALL SELECT 'Juniper', 8
                       UNION ALL SELECT 'Kestrel', 9) WHERE k = i % 10)
         || ' ' ||
       (SELECT w FROM (SELECT 'Traders' AS w, 0 AS k UNION ALL SELECT 'Divers', 1 UNION ALL SELECT 'Supply', 2
                       UNION ALL SELECT 'Outfitters', 3 UNION ALL SELECT 'Marine', 4 UNION ALL SELECT 'Sports', 5)
        WHERE k = (i / 10) % 6),
       (SELECT w FROM (SELECT 'Oslo' AS w, 0 AS k UNION ALL SELECT 'Lisbon', 1 UNION ALL SELECT 'Kingston', 2
                       UNION ALL SELECT 'Nassau', 3 UNION ALL SELECT 'Bergen', 4 UNION ALL SELECT 'Porto', 5
                       UNION ALL SELECT 'Suva', 6) WHERE k = i % 7),
       (SELECT w FROM (SELECT 'Norway' AS w, 0 AS k UNION ALL SELECT 'Portugal', 1 UNION ALL SELECT 'Jamaica', 2
                       UNION ALL SELECT 'Bahamas', 3 UNION ALL SELECT 'Norway', 4 UNION ALL SELECT 'Portugal', 5
                       UNION ALL SELECT 'Fiji', 6) WHERE k = i % 7),
       '+1 555 ' || printf('%04d', (i * 7919) % 10000)
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
INSERT INTO orders (orderno, custno, saledate, amount, payment)
SELECT 5000 + i,
       1001 + (i * 37) % 60,
       date('2024-01-01', '+' || ((i * 13) % 365) || ' days'),
       round(((i * 7331) % 90000) / 100.0 + 10, 2),
       CASE i % 4 WHEN 0 THEN 'Cash' WHEN 1 THEN 'Credit' WHEN 2 THEN 'Check' ELSE 'Invoice' END
FROM n;
