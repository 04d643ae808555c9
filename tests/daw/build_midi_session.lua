-- Builds the MIDI import session in headless Ardour: one MIDI track whose notes the note marker turns into
-- impulses on an audio channel. Its region is added to the saved session afterwards, as import would add it.
-- Arguments: session folder, session name, rate.
local dir, name, rate = arg[1], arg[2], tonumber (arg[3])

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (dir, name, rate)
assert (session, "cannot create the session")

local tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                       ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), false, ARDOUR.PluginInfo (),
                                       nil, nil, 1, "Notes", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
-- Without strict I/O the marker may output audio although no audio reaches it.
track:set_strict_io (false)
local marks = ARDOUR.LuaAPI.new_luaproc (session, "Tamberlo Note Marks")
assert (not marks:isnil (), "the note marker script is not on Ardour's script path")
track:add_processor_by_index (marks, 0, nil, true)
assert (marks:to_insert ():output_streams ():n_audio () == 2, "the note marker has no audio output")
-- A MIDI track's audio outputs are left unconnected; the export records the master bus.
local master = session:master_out ():input ()
for i = 0, 1 do
	track:output ():audio (i):connect (master:audio (i):name ())
end

session:save_state ("", false, false, false, false, false)
print ("tamberlo: done")
close_session ()
