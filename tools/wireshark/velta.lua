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
-- Scrambled bodies are shown as they are: the capture does not carry the session keys.
-- Bit operations use Wireshark's `bit` library, present with every Lua it embeds.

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
velta.fields = { f_dir, f_address, f_scrambled, f_length, f_key, f_command, f_answer, f_data,
                 f_crc, f_crc_ok }

local e_crc = ProtoExpert.new("velta.crc.bad", "Bad CRC-8", expert.group.CHECKSUM,
                              expert.severity.ERROR)
local e_short = ProtoExpert.new("velta.short", "Frame length differs from its length byte",
                                expert.group.MALFORMED, expert.severity.ERROR)
velta.experts = { e_crc, e_short }

local f_flags = Field.new("frame.packet_flags_direction")

local crc_table = {}
for i = 0, 255 do
    local c = i
    for _ = 1, 8 do
        if c % 2 == 1 then
            c = bit.bxor(bit.rshift(c, 1), 0x8C)
        else
            c = bit.rshift(c, 1)
        end
    end
    crc_table[i] = c
end

local function crc8(tvb, count)
    local c = 0
    for i = 0, count - 1 do
        c = crc_table[bit.bxor(c, tvb(i, 1):uint())]
    end
    return c
end

function velta.dissector(tvb, pinfo, tree)
    local size = tvb:len()
    if size < 1 then
        return 0
    end
    -- Inbound (1) = an answer read from the line; outbound (2) or unknown = a request.
    local flags = f_flags()
    local inbound = flags ~= nil and flags.value == 1
    pinfo.cols.protocol = "VELTA"
    local subtree = tree:add(velta, tvb(), "Velta frame")
    subtree:add(f_dir, inbound and "answer (rx)" or "request (tx)")
    subtree:add(f_address, tvb(0, 1))
    subtree:add(f_scrambled, tvb(0, 1))
    local address = bit.band(tvb(0, 1):uint(), 0x7F)
    local scrambled = tvb(0, 1):uint() >= 0x80
    if size < 2 then
        subtree:add_proto_expert_info(e_short)
        return size
    end
    local length = tvb(1, 1):uint()
    subtree:add(f_length, tvb(1, 1))
    local code_at = inbound and 2 or 3
    if not inbound and size > 2 then
        subtree:add(f_key, tvb(2, 1))
        scrambled = scrambled and tvb(2, 1):uint() ~= 0
    end
    local complete = size == length + 1 and size > code_at + 1
    local body_end = complete and length or size
    local info = string.format("%s %3d", inbound and "rx" or "tx", address)
    if scrambled then
        info = info .. " scrambled"
        if body_end > code_at then
            subtree:add(f_data, tvb(code_at, body_end - code_at))
        end
    elseif body_end > code_at then
        local code = tvb(code_at, 1):uint()
        if inbound then
            subtree:add(f_answer, tvb(code_at, 1))
        else
            subtree:add(f_command, tvb(code_at, 1))
        end
        local name = (inbound and answer_names or command_names)[code] or "?"
        info = info .. string.format(" %3d %s", code, name)
        if body_end > code_at + 1 then
            subtree:add(f_data, tvb(code_at + 1, body_end - code_at - 1))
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
