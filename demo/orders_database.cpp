// The demo's tables and seed rows. Twelve customers and 300 orders, every value derived from
// the order's number, so that every first run seeds the same rows; written as plain SQL both
// SQLite and PostgreSQL take (the dates as 'YYYY-MM-DD' literals).
#include "demo/orders_database.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

namespace qw::demo {

namespace {

constexpr const char* kCustomers[] = {"Abernathy Tools", "Bellweather Farms", "Caldera Glassworks", "Dunmore & Sons",
                                      "Eastgate Books",  "Fairlight Studio",  "Greystone Bakery",   "Harbour Chandlery",
                                      "Ironbridge Cycles", "Juniper Pharmacy", "Kestrel Aviation",  "Lantern Theatre"};
constexpr int kOrders = 300;
constexpr int kOrdersPerStatement = 100;
constexpr const char* kStatuses[] = {"open", "shipped", "closed"};

// 'YYYY-MM-DD' of day `day` (0-based) of 2026.
std::string date_of(int day)
{
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (day >= kMonthDays[month]) {
        day -= kMonthDays[month];
        ++month;
    }
    char text[32];
    snprintf(text, sizeof text, "2026-%02d-%02d", month + 1, day + 1);
    return text;
}

// One order's row: (order_id, customer_id, order_date, status, paid, quantity, price, note). Each
// value takes other bits of a multiplicative hash of the order's number, so that they do not
// repeat together.
std::string order_row(int i)
{
    const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    const int customer = (i * 7) % static_cast<int>(std::size(kCustomers)) + 1;
    const unsigned cents = (h >> 16) % 9000 + 500;
    char text[200];
    snprintf(text, sizeof text, "(%d, %d, '%s', '%s', '%s', %u, %u.%02u, %s)", i, customer,
             date_of(static_cast<int>((h >> 5) % 360)).c_str(), kStatuses[(h >> 3) % 3], (h >> 9) % 4 ? "Y" : "N",
             (h >> 11) % 20 + 1, cents / 100, cents % 100, h % 7 == 0 ? "'Deliver before noon'" : "''");
    return text;
}

// A text as an SQL literal.
std::string literal(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

}  // namespace

std::string sqlite_dbparm_head() { return "ConnectString='DRIVER=SQLite3;Database="; }
std::string sqlite_dbparm_tail(const std::string& file) { return "/" + file + "'"; }

std::vector<TableSetup> table_setups()
{
    TableSetup customers{"SELECT count(*) FROM customers",
                         {"CREATE TABLE customers (customer_id integer NOT NULL PRIMARY KEY, name varchar(40) NOT NULL)"}};
    std::string rows = "INSERT INTO customers (customer_id, name) VALUES ";
    for (size_t k = 0; k < std::size(kCustomers); ++k)
        rows += (k ? ", (" : "(") + std::to_string(k + 1) + ", " + literal(kCustomers[k]) + ")";
    customers.statements.push_back(rows);

    TableSetup orders{"SELECT count(*) FROM orders",
                      {"CREATE TABLE orders (order_id integer NOT NULL PRIMARY KEY, customer_id integer NOT NULL "
                       "REFERENCES customers (customer_id), order_date date NOT NULL, status varchar(10) NOT NULL, "
                       "paid char(1) NOT NULL, quantity integer NOT NULL, price numeric(10, 2) NOT NULL, note "
                       "varchar(60))"}};
    for (int first = 1; first <= kOrders; first += kOrdersPerStatement) {
        std::string values =
            "INSERT INTO orders (order_id, customer_id, order_date, status, paid, quantity, price, note) VALUES ";
        for (int i = first; i < first + kOrdersPerStatement && i <= kOrders; ++i)
            values += (i > first ? ", " : "") + order_row(i);
        orders.statements.push_back(values);
    }
    return {customers, orders};
}

}  // namespace qw::demo
