/*
 * Loads a JSON report definition into the report's members, then lays it out against the dataset
 * bound to the definition's alias. PrepareReport must succeed before Layout, which throws
 * otherwise. Param edits the values that Fill puts into the title, lines, header texts, footers
 * and total caption at layout time. Layout walks the dataset from its first record to its end, one
 * body row per record. It sums integer and money columns for the optional total row, and RunReport
 * hands the result to the viewer if one is set.
 */
#include "VReport.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "ClientDataSet.h"
#include "FormatUtils.h"

namespace qor::reports {

using nlohmann::json;

bool TVReport::PrepareReport() {
    // Cleared before reading, so a definition that fails to load leaves Layout refusing instead of
    // using half-read members.
    prepared_ = false;
    std::ifstream in(fileName_, std::ios::binary);
    if (!in) return false;
    try {
        const json def = json::parse(in);
        title_ = def.value("title", "");
        // at() throws a json::exception when "dataset" is missing or not a string, which the catch
        // below turns into false.
        alias_ = def.at("dataset").get<std::string>();
        // An alias bound to a null dataset counts as unbound.
        if (!aliases_.count(alias_) || !aliases_.at(alias_)) return false;
        paramNames_.clear();
        params_.clear();
        // Each declared parameter starts empty, so preparing again drops values set earlier
        // through Param.
        for (const auto& p : def.value("parameters", json::array())) {
            paramNames_.push_back(p.get<std::string>());
            params_[paramNames_.back()] = "";
        }
        lines_ = def.value("lines", std::vector<std::string>{});
        header_.clear();
        for (const auto& row : def.value("header", json::array())) {
            TReportRow cells;
            for (const auto& c : row)
                cells.push_back({c.value("text", ""), TAlign::Centre, true, std::max(1, c.value("span", 1))});
            header_.push_back(cells);
        }
        columns_.clear();
        for (const auto& c : def.at("columns"))
            columns_.push_back({c.at("field").get<std::string>(), c.value("width", 90), c.value("format", "text")});
        // The key's presence alone turns the total row on; a "total" without "caption" gives an
        // empty caption cell.
        total_ = def.contains("total");
        if (total_) {
            totalCaption_ = def["total"].value("caption", "");
            totalSpan_ = std::max(1, def["total"].value("span", 1));
        }
        const json footer = def.value("footer", json::object());
        footerLeft_ = footer.value("left", "");
        footerCentre_ = footer.value("centre", "");
        footerRight_ = footer.value("right", "");
    } catch (const json::exception&) {
        return false;
    }
    prepared_ = true;
    return true;
}

std::string& TVReport::Param(const std::string& name) {
    auto it = params_.find(name);
    if (it == params_.end()) throw std::invalid_argument("unknown report parameter " + name);
    return it->second;
}

std::string TVReport::Fill(const std::string& text) const {
    std::string out = text;
    for (const auto& [name, value] : params_) {
        const std::string place = "{" + name + "}";
        // The search resumes after the inserted value, so a value that itself contains "{name}" is
        // not replaced again.
        for (std::size_t at = out.find(place); at != std::string::npos; at = out.find(place, at + value.size()))
            out.replace(at, place.size(), value);
    }
    // The moment of laying out, for the footer.
    const std::string now = "{PrintTime}";
    for (std::size_t at = out.find(now); at != std::string::npos; at = out.find(now))
        out.replace(at, now.size(), FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()));
    return out;
}

namespace {

// A definition's figure column shows zero too ("0", "0.00").
TReportCell Figure(const std::string& format, double value, bool bold) {
    // Unlike FigureCell, zero is formatted too, so the column reads "0" or "0.00"; any format
    // other than "integer" is shown as money.
    TReportCell cell{FormatFloat(format == "integer" ? kCountFormat : kMoneyFormat, value), TAlign::Right, bold};
    cell.figure = format == "integer" ? TFigure::Count : TFigure::Money;
    cell.value = value;
    return cell;
}

}  // namespace

TReportTable TVReport::Layout() const {
    if (!prepared_) throw std::logic_error("report not prepared");
    TReportTable t;
    t.title = Fill(title_);
    for (const std::string& l : lines_) t.lines.push_back(Fill(l));
    t.header = header_;
    for (TReportRow& row : t.header)
        for (TReportCell& c : row) c.text = Fill(c.text);
    for (const TReportColumn& c : columns_) t.widths.push_back(c.width);
    t.footerLeft = Fill(footerLeft_);
    t.footerCentre = Fill(footerCentre_);
    t.footerRight = Fill(footerRight_);

    // The dataset's records are read now, at layout time, not when the definition was prepared.
    platform::TClientDataSet& data = *aliases_.at(alias_);
    std::vector<double> sums(columns_.size(), 0.0);
    auto text = [](const TReportColumn& c, platform::TField& f, double& sum) -> TReportCell {
        // Figure columns add each record's number to their sum: money values 1.5 and 2 give a
        // total of 3.5.
        if (c.format == "integer" || c.format == "money") {
            sum += f.AsFloat();
            return Figure(c.format, f.AsFloat(), false);
        }
        // A null or non-date value in a datetime column falls back to the field's string text,
        // left-aligned.
        if (c.format == "datetime" && !f.IsNull() && f.Value().IsDateTime())
            return {FormatDateTime("yyyy-mm-dd hh:nn", f.Value().GetDateTime()), TAlign::Centre};
        return {f.AsString()};
    };
    for (data.First(); !data.Eof(); data.Next()) {
        TReportRow row;
        for (std::size_t i = 0; i < columns_.size(); ++i)
            row.push_back(text(columns_[i], data.FieldByName(columns_[i].field), sums[i]));
        t.body.push_back(row);
    }
    if (total_) {
        TReportRow row{{Fill(totalCaption_), TAlign::Centre, true, totalSpan_}};
        // The caption covers the first totalSpan_ columns, so figures start after it: with span 3
        // and 5 columns, only columns 3 and 4 get totals or blank bold cells.
        for (std::size_t i = static_cast<std::size_t>(totalSpan_); i < columns_.size(); ++i) {
            const std::string& f = columns_[i].format;
            row.push_back(f == "integer" || f == "money" ? Figure(f, sums[i], true)
                                                         : TReportCell{std::string(), TAlign::Right, true});
        }
        t.body.push_back(row);
    }
    return t;
}

void TVReport::RunReport() {
    const TReportTable t = Layout();
    // Without a viewer, the table is laid out and then dropped.
    if (viewer_) viewer_(t);
}

}  // namespace qor::reports
