#pragma once
// The box office's reads, each one or a few fixed statements with every value
// bound, shaped into the packets the box office's datasets load. The caller
// holds the connection's lock and a read transaction and has checked the operator.

#include <optional>
#include <string>

#include "DataPacket.h"
#include "ServerConnection.h"
#include "Sqlite.h"

namespace qor::platform {

// The operator as the database knows it (not as the context claims).
struct BoxOfficeOperator {
    std::string nodeCode;
    std::string userCode;
    std::string groupCode;
    std::string userLevel;
};
// ServerError when the user is not one of the node.
BoxOfficeOperator ReadBoxOfficeOperator(SqliteDatabase& db, const std::string& nodeCode, const std::string& userCode);
// What the server tells of the user at login: node, group and its name,
// level, the top of the group's chain of owners, the ticket centre and the
// valid centres below it, the node's domain; nothing for an unknown user.
std::optional<OperatorInfo> ReadOperatorInfo(SqliteDatabase& db, const std::string& userCode);

// The seats of one section: NODECODE, SEATCODE, FLOORNO, ROWNO, SEATNO,
// ISADDITION, ORDERCODE, STATUS, KIND, PRICELEVEL, X, Y, SELECTED ("N"), Description.
DataPacket ReadSeats(SqliteDatabase& db, const std::string& nodeCode, const std::string& sectionCode,
                     const std::string& productCode);
// The seats an order holds or held, in the same layout (an issued seat has STATUS "O").
DataPacket ReadOrderSeats(SqliteDatabase& db, const std::string& nodeCode, const std::string& orderCode);

// Sale classes with nested qrySaleClassPrivileges and qrySaleClassLevel, and ISView ("N").
DataPacket ReadSaleClasses(SqliteDatabase& db, const std::string& nodeCode, const std::string& productCode);

// The product privileges that apply to the operator (its user code, user
// level, group, and the defaults), "U" rows first, each with the performance's STATUS.
DataPacket ReadProductPrivileges(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& productCode);

// PRICELEVEL, PRICE, TOTALSEATS (seats of the level, hidden ones left out), PRICEMARK.
DataPacket ReadPrices(SqliteDatabase& db, const std::string& nodeCode, const std::string& productCode);

// Sections (all of the performance for an empty code) with nested qryFloor,
// each floor with nested qryRow.
DataPacket ReadSections(SqliteDatabase& db, const std::string& nodeCode, const std::string& productCode,
                        const std::string& sectionCode);

// Faces by TICKETSTYLE with nested qryElement and qryFaceSection.
DataPacket ReadTicketFaces(SqliteDatabase& db, const std::string& nodeCode, const std::string& productCode);

// Venues of the node (PLACECODE, CNAME, ENAME, CITYCODE) by name; `validOnly` leaves disabled ones out.
DataPacket ReadPlaces(SqliteDatabase& db, const std::string& nodeCode, bool validOnly);
// Product classes of the node (PRODUCTCLASSCODE, CNAME, ENAME) by name.
DataPacket ReadProductClasses(SqliteDatabase& db, const std::string& nodeCode);

// Issued performances (status 5 to 9) of the node by performance time, for
// the first row of `conditions`: FROMDATE and TODATE (whole days, both
// inclusive), PLACECODE, PRODUCTCLASSCODE, CITYCODE (the venue's), TRADESHOW
// ("Y" only performances sold by their creator alone, "N" only the others).
// A missing, null or blank value matches any; ServerError for a date that is no date.
DataPacket SearchProducts(SqliteDatabase& db, const std::string& nodeCode, const DataPacket& conditions);

}  // namespace qor::platform
