-- Builds the test session in headless Ardour: one drum track with the plug-in and the note marker after it,
-- a few plug-in parameters set through the host, and optionally a second track wired to the sidechain input.
-- Arguments: session folder, session name, rate, track channels, plug-in type (VST3|LV2), plug-in id,
-- then "parameter index=normalised value" or "preset=name" settings, then optionally "sidechain".
local dir, name, rate, channels, kind, uid = arg[1], arg[2], tonumber (arg[3]), tonumber (arg[4]), arg[5], arg[6]

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (dir, name, rate)
assert (session, "cannot create the session")

local function newTrack (trackName, inputs)
	local tracks = session:new_audio_track (inputs, 2, nil, 1, trackName, ARDOUR.PresentationInfo.max_order,
	                                        ARDOUR.TrackMode.Normal, true)
	return tracks:front ()
end

local drum = newTrack ("Drum", channels)
-- Without strict I/O the track stays two channels wide after the plug-in, so the note marks have a channel of
-- their own (Ardour's new tracks default to strict I/O; a mono one then runs the plug-in mono in, mono out).
drum:set_strict_io (false)
local plugin = ARDOUR.LuaAPI.new_plugin (session, uid, ARDOUR.PluginType[kind], "")
assert (not plugin:isnil (), "the plug-in is not in Ardour's cache")
drum:add_processor_by_index (plugin, 0, nil, true)

local marks = ARDOUR.LuaAPI.new_luaproc (session, "Tamberlo Note Marks")
assert (not marks:isnil (), "the note marker script is not on Ardour's script path")
drum:add_processor_by_index (marks, 1, nil, true)

local wantSidechain = false
for i = 7, #arg do
	local index, value = string.match (arg[i], "^(%d+)=([%d.]+)$")
	local preset = string.match (arg[i], "^preset=(.+)$")
	if index then
		assert (ARDOUR.LuaAPI.set_processor_param (plugin, tonumber (index), tonumber (value)), "cannot set " .. arg[i])
	elseif preset then
		local hosted = plugin:to_insert ():plugin (0)
		local record = hosted:preset_by_label (preset)
		assert (record, "no preset " .. preset)
		assert (hosted:load_preset (record), "cannot load the preset " .. preset)
	elseif arg[i] == "sidechain" then
		wantSidechain = true
	end
end

if wantSidechain then
	local bleed = newTrack ("Bleed", channels)
	local insert = plugin:to_insert ()
	drum:add_sidechain (plugin)
	bleed:output ():disconnect_all (nil)
	bleed:output ():audio (0):connect (insert:sidechain_input ():audio (0):name ())
end

-- What the host negotiated, for the test's log.
local insert = plugin:to_insert ()
print ("track inputs " .. channels .. ", plug-in inputs " .. insert:input_streams ():n_audio ()
       .. " of " .. insert:natural_input_streams ():n_audio () .. ", outputs " .. insert:output_streams ():n_audio ())

session:save_state ("", false, false, false, false, false)
print ("tamberlo: done")
close_session ()
