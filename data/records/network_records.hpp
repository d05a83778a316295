/*
 * Nests a login exchange in general envelopes: a Request carries an optional ReqUserLogin, a
 * Response an optional RspUserLogin, and MultipleResponse bundles whole responses. The envelope
 * fields have low numbers and the login body has number 50 on both sides. A sequence number, seqNo
 * in the request and reqSeqNo in the response, is there to pair the two, but these types only hold
 * the values and do no matching. The bodies are declared before the envelopes because
 * std::optional needs a complete type.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "data/records/enums.hpp"
#include "data/records/field_def.hpp"
#include "data/records/user_records.hpp"

// Request and response envelopes for a game server; the game never uses them.

namespace pallamore {

// A session ticket.
struct Ticket final : ExtensibleRecord {
    Ticket() {}
    std::int32_t ticket = 0;
    std::int32_t timeDelta = 0;
    std::int64_t currentTime = 0;

    static constexpr std::string_view kTypeName = "Ticket";
    static constexpr int kTypeKey = 60;

    static constexpr auto Fields() {
        using R = Ticket;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "ticket", &R::ticket, Varint),
            Field(2, "timeDelta", &R::timeDelta, Varint),
            Field(3, "currentTime", &R::currentTime, Varint),
        };
    }

    bool operator==(const Ticket&) const = default;
};

// The body of a login request.
struct ReqUserLogin final : ExtensibleRecord {
    ReqUserLogin() {}
    // Starts as "", which the skip rule leaves out. A null is left out too, so a uuid set to null
    // comes back as "" once written and read into a new record.
    NullableString uuid{""};

    static constexpr std::string_view kTypeName = "ReqUserLogin";
    static constexpr int kTypeKey = 54;

    static constexpr auto Fields() {
        using R = ReqUserLogin;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uuid", &R::uuid, LengthDelimited),
        };
    }

    bool operator==(const ReqUserLogin&) const = default;
};

// The body of a login response.
struct RspUserLogin final : ExtensibleRecord {
    RspUserLogin() {}
    // std::optional keeps its value inline, so this record, and each Response that contains it, is
    // at least as large as a MsgUser even when no user is present.
    std::optional<MsgUser> user;  // null when absent
    NullableString token;         // null until set

    static constexpr std::string_view kTypeName = "RspUserLogin";
    static constexpr int kTypeKey = 57;

    static constexpr auto Fields() {
        using R = RspUserLogin;
        using enum Wire;
        using enum Rule;
        // The token's rule keeps null and "" apart on the wire: null writes nothing, while "" is
        // written as an empty string. With the default rule both would be left out and the
        // difference lost.
        return std::tuple{
            Field(1, "user", &R::user, LengthDelimited),
            Field(2, "token", &R::token, LengthDelimited, NullMeansAbsent),
        };
    }

    bool operator==(const RspUserLogin&) const = default;
};

// A client request. Field numbers 6 to 49 are not defined.
struct Request final : ExtensibleRecord {
    Request() {}
    ProtocolVersion protocolVersion = ProtocolVersion::V_Unknown;
    std::int32_t protocolId = 0;
    std::uint32_t seqNo = 0;
    NullableString token{""};
    // An absent ticket is not the same as a Ticket whose fields are all 0: the two compare
    // unequal, so emplace one only when a ticket is meant.
    std::optional<Ticket> ticket;              // null when absent
    std::optional<ReqUserLogin> userLoginReq;  // null when absent

    static constexpr std::string_view kTypeName = "Request";
    static constexpr int kTypeKey = 53;

    static constexpr auto Fields() {
        using R = Request;
        using enum Wire;
        using enum Rule;
        // The first three fields are written even when they are 0, so a default Request still
        // produces output. The token and the two nested records appear only when they hold
        // something.
        return std::tuple{
            Field(1, "protocolVersion", &R::protocolVersion, Varint, AlwaysWritten),
            Field(2, "protocolId", &R::protocolId, Varint, AlwaysWritten),
            Field(3, "seqNo", &R::seqNo, Varint, AlwaysWritten),
            Field(4, "token", &R::token, LengthDelimited),
            Field(5, "ticket", &R::ticket, LengthDelimited),
            Field(50, "userLoginReq", &R::userLoginReq, LengthDelimited),
        };
    }

    bool operator==(const Request&) const = default;
};

// A server response. Field numbers 6 to 49 are not defined.
struct Response final : ExtensibleRecord {
    Response() {}
    ProtocolVersion protocolVersion = ProtocolVersion::V_Unknown;
    std::int32_t protocolId = 0;
    Result result = Result::ResultOk;
    std::optional<Ticket> ticket;  // null when absent
    // Uses the default rule, unlike Request::seqNo: a reply to request 0 omits this field, and a
    // new record that reads it still ends up with 0.
    std::uint32_t reqSeqNo = 0;
    std::optional<RspUserLogin> userLoginRsp;  // null when absent

    static constexpr std::string_view kTypeName = "Response";
    static constexpr int kTypeKey = 55;

    static constexpr auto Fields() {
        using R = Response;
        using enum Wire;
        using enum Rule;
        // The result is written whatever it holds, so a success is stated in the output and not
        // left to be inferred from a missing field.
        return std::tuple{
            Field(1, "protocolVersion", &R::protocolVersion, Varint, AlwaysWritten),
            Field(2, "protocolId", &R::protocolId, Varint, AlwaysWritten),
            Field(3, "result", &R::result, Varint, AlwaysWritten),
            Field(4, "ticket", &R::ticket, LengthDelimited),
            Field(5, "reqSeqNo", &R::reqSeqNo, Varint),
            Field(50, "userLoginRsp", &R::userLoginRsp, LengthDelimited),
        };
    }

    bool operator==(const Response&) const = default;
};

// Several responses to one request.
struct MultipleResponse final : ExtensibleRecord {
    MultipleResponse() {}
    std::vector<Response> responses;
    // Separate from the reqSeqNo inside each element of responses. Nothing here keeps them equal,
    // so whoever fills the record has to set both.
    std::uint32_t reqSeqNo = 0;

    static constexpr std::string_view kTypeName = "MultipleResponse";
    static constexpr int kTypeKey = 50;

    static constexpr auto Fields() {
        using R = MultipleResponse;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "responses", &R::responses, LengthDelimited),
            Field(2, "reqSeqNo", &R::reqSeqNo, Varint),
        };
    }

    bool operator==(const MultipleResponse&) const = default;
};

}  // namespace pallamore
