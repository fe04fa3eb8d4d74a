-- Wireshark dissector for line captures of zonari-cli (`zonari-cli monitor ... --capture F`).
--
-- The capture's link type is USER0 (147); each packet is one line frame, its direction in
-- the packet flags (inbound = answer read from the line, outbound = request written).
--   request: address (bit 7 = body scrambled), L, key byte, command, data..., CRC-8
--   answer:  address, L, answer code, data..., CRC-8
-- L counts the frame bytes after the address; a frame is L + 1 bytes. The checksum is
-- CRC-8/MAXIM (reflected polynomial 0x8C, initial 0) over bytes 1..L.
--
-- Install: copy this file into Wireshark's personal plugins folder
-- (~/.local/lib/wireshark/plugins/), or run `wireshark -X lua_script:velta.lua F.pcapng`.
-- Bit operations use Wireshark's `bit` library, present with every Lua it embeds.
--
-- Scrambled bodies. A request with bit 7 of its address set and a key byte r other than 0
-- has its bytes from the command code up to the CRC XORed with the mask M = k XOR r, k
-- being the device's session key; the answer to it has its bytes from the answer code up
-- to the CRC XORed with the same M (the CRC is computed over the bytes as they went on the
-- wire). zonari-cli writes the key it held into the packet comment of each scrambled
-- request ("velta session key: 0x2A"); with it the body of that request and of its answer
-- are shown in clear, in a second data tab, and velta.descrambled is true. Without it (an
-- older capture, or a device answering scrambled with a key the program did not hold) the
-- body is shown as it is and velta.descrambled is false.

local velta = Proto("velta", "Velta line frame")

-- Names of the codes; kept equal to the program's command table by a test.
local command_names = {
    [1] = "poll",
    [3] = "receipt",
    [13] = "type query",
    [15] = "any-address query",
    [17] = "set key",
    [25] = "read loop state",
    [27] = "read loop value",
    [41] = "set time",
    [49] = "event relay",
    [57] = "read parameter",
    [63] = "read configuration",
    [71] = "read reader",
    [83] = "loader query",
    [87] = "read sensor parameter",
}

local answer_names = {
    [0] = "type and version",
    [2] = "no event",
    [4] = "event",
    [10] = "error reply",
    [12] = "event",
    [14] = "event initiative",
    [16] = "any-address answer",
    [18] = "key confirmed",
    [26] = "loop state",
    [28] = "loop value",
    [42] = "time set",
    [50] = "event relayed",
    [58] = "parameter",
    [62] = "configuration",
    [72] = "reader state",
    [84] = "loader type and version",
    [88] = "sensor parameter",
}

local f_dir = ProtoField.string("velta.direction", "Direction")
local f_address = ProtoField.uint8("velta.address", "Address", base.DEC, nil, 0x7F)
local f_scrambled = ProtoField.bool("velta.scrambled", "Scrambled", 8, nil, 0x80)
local f_length = ProtoField.uint8("velta.length", "Length", base.DEC)
local f_key = ProtoField.uint8("velta.key", "Key byte", base.HEX)
local f_command = ProtoField.uint8("velta.command", "Command", base.DEC, command_names)
local f_answer = ProtoField.uint8("velta.answer", "Answer", base.DEC, answer_names)
local f_data = ProtoField.bytes("velta.data", "Data", base.SPACE)
local f_crc = ProtoField.uint8("velta.crc", "CRC-8", base.HEX)
local f_crc_ok = ProtoField.bool("velta.crc.ok", "CRC good")
local f_session_key = ProtoField.uint8("velta.session_key", "Session key", base.HEX)
local f_mask = ProtoField.uint8("velta.mask", "Scrambling mask", base.HEX)
local f_descrambled = ProtoField.bool("velta.descrambled", "Body shown in clear")
velta.fields = { f_dir, f_address, f_scrambled, f_length, f_key, f_command, f_answer, f_data,
                 f_crc, f_crc_ok, f_session_key, f_mask, f_descrambled }

local e_crc = ProtoExpert.new("velta.crc.bad", "Bad CRC-8", expert.group.CHECKSUM,
                              expert.severity.ERROR)
local e_short = ProtoExpert.new("velta.short", "Frame length differs from its length byte",
                                expert.group.MALFORMED, expert.severity.ERROR)
velta.experts = { e_crc, e_short }

local f_comment = Field.new("frame.comment")

-- Per frame number, what the first pass in file order saw: for a request { request = true,
-- scrambled = bit 7 of its address, key_byte = its byte 3, key = the key of its comment },
-- for an answer { request_number = the frame of the request before it, foreign = scrambled
-- after a request in clear (the device holds a key we do not) }. The comments are read
-- whenever a request is dissected: a first pass without a tree (tshark -2) does not see them.
local frames = {}
local last_request_number = nil

function velta.init()
    frames = {}
    last_request_number = nil
end

local function comment_key()
    for _, comment in ipairs({ f_comment() }) do
        local hex = string.match(comment.value, "^velta session key: 0x(%x%x)$")
        if hex then
            return tonumber(hex, 16)
        end
    end
    return nil
end

-- The mask of a request's body: 0 in clear, nil when scrambled with a key not carried.
local function request_mask(request)
    if not request.scrambled or request.key_byte == 0 then
        return 0
    end
    return request.key and bit.bxor(request.key, request.key_byte) or nil
end

-- The session key (or nil) and the mask (nil: unknown) of frame `number`.
local function exchange_of(number, inbound, bit7, key_byte)
    local seen = frames[number]
    if seen == nil then
        if inbound then
            local request = last_request_number and frames[last_request_number]
            seen = { request_number = last_request_number,
                     foreign = bit7 and (request == nil or not request.scrambled) }
        else
            seen = { request = true, scrambled = bit7, key_byte = key_byte }
            last_request_number = number
        end
        frames[number] = seen
    end
    if seen.request then
        seen.key = comment_key() or seen.key
        return seen.key, request_mask(seen)
    end
    if seen.foreign then
        return nil, nil
    end
    local request = seen.request_number and frames[seen.request_number]
    if request == nil then
        return nil, 0
    end
    return request.key, request_mask(request)
end

function velta.dissector(tvb, pinfo, tree)
    local size = tvb:len()
    if size < 1 then
        return 0
    end
    -- The direction of the packet flags, which Wireshark sets as the point-to-point
    -- direction with or without a tree: received (1) = an answer read from the line; sent
    -- or unknown = a request.
    local inbound = pinfo.p2p_dir == 1
    pinfo.cols.protocol = "VELTA"
    local subtree = tree:add(velta, tvb(), "Velta frame")
    subtree:add(f_dir, inbound and "answer (rx)" or "request (tx)")
    subtree:add(f_address, tvb(0, 1))
    subtree:add(f_scrambled, tvb(0, 1))
    local address = bit.band(tvb(0, 1):uint(), 0x7F)
    local bit7 = tvb(0, 1):uint() >= 0x80
    if size < 2 then
        subtree:add_proto_expert_info(e_short)
        return size
    end
    local length = tvb(1, 1):uint()
    subtree:add(f_length, tvb(1, 1))
    local code_at = inbound and 2 or 3
    local key_byte = 0
    if not inbound and size > 2 then
        subtree:add(f_key, tvb(2, 1))
        key_byte = tvb(2, 1):uint()
    end
    local state = {}
    state.key, state.mask = exchange_of(pinfo.number, inbound, bit7, key_byte)
    -- A request's body is scrambled only with a key byte; an answer follows its request.
    local body_scrambled = bit7 and (inbound or key_byte ~= 0)
    local complete = size == length + 1 and size > code_at + 1
    local body_end = complete and length or size
    local info = string.format("%s %3d", inbound and "rx" or "tx", address)
    -- The body as the protocol reads it: in clear, or unscrambled with the known mask.
    local body = nil
    if body_end > code_at then
        body = tvb(code_at, body_end - code_at)
        if state.mask ~= nil and state.mask ~= 0 then
            local clear = body:bytes()
            for i = 0, clear:len() - 1 do
                clear:set_index(i, bit.bxor(clear:get_index(i), state.mask))
            end
            body = clear:tvb("Body in clear")()
        end
    end
    if state.key ~= nil then
        subtree:add(f_session_key, state.key):set_generated()
    end
    local descrambled = state.mask ~= nil and (body_scrambled or state.mask ~= 0)
    if body_scrambled or descrambled then
        if state.mask ~= nil then
            subtree:add(f_mask, state.mask):set_generated()
        end
        subtree:add(f_descrambled, descrambled):set_generated()
    end
    if state.mask == nil then
        info = info .. " scrambled"
        if body ~= nil then
            subtree:add(f_data, body)
        end
    elseif body ~= nil then
        local code = body(0, 1):uint()
        if inbound then
            subtree:add(f_answer, body(0, 1))
        else
            subtree:add(f_command, body(0, 1))
        end
        local name = (inbound and answer_names or command_names)[code] or "?"
        info = info .. string.format(" %3d %s", code, name)
        if body:len() > 1 then
            subtree:add(f_data, body(1))
        end
        if descrambled then
            info = info .. " [in clear]"
        end
    end
    if complete then
        local ok = crc8(tvb, length) == tvb(length, 1):uint()
        subtree:add(f_crc, tvb(length, 1))
        subtree:add(f_crc_ok, ok)
        if not ok then
            subtree:add_proto_expert_info(e_crc)
            info = info .. " [bad CRC]"
        end
    else
        subtree:add_proto_expert_info(e_short)
        info = info .. " [short]"
    end
    pinfo.cols.info = info
    return size
end

DissectorTable.get("wtap_encap"):add(wtap.USER0, velta)
