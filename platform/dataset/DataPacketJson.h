#pragma once
// Data packets as JSON text, keeping types, nulls, date-times, change kinds
// and nested packets exactly.
//
// {"fields":[{"name":"SEATCODE","type":"Integer","required":true,
//             "children":[...]}, ...],
//  "rows":[{"values":[...]}, {"kind":"Modified","values":[...],"original":[...]}]}
// Values: null, true/false, integers, decimals (always written with a point
// or exponent), strings; {"datetime":days}, {"dataset":{...}|null};
// {"float":"NaN"|"Infinity"|"-Infinity"}; {"bytes":"hex"} for text that is
// not UTF-8.

#include <string>

#include "DataPacket.h"

namespace qor::platform {

// indent < 0 writes one line.
std::string DataPacketToJson(const DataPacket& packet, int indent = -1);
// Raises DataSetError for text that is not such a packet.
DataPacket DataPacketFromJson(const std::string& text);

// The file format of TClientDataSet::SaveToFile: the packet with the change
// log (rows with their kinds) under a format tag.
std::string DataSetFileText(const DataPacket& fullPacket);
DataPacket DataSetFileRead(const std::string& text);

}  // namespace qor::platform
