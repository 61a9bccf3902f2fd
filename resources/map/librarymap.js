// The library's map: every drive of every card at once. Zoomed in, each
// drive is a line (the matches of the search drawn over the rest); zoomed
// out, where thousands of lines would be a tangle, the routes' vertices
// become a heat map of where the cars went. A click asks for the drives
// near that place, a box dragged with Shift held for the drives through
// it; the program answers with library_matches.
//
// Calls from the program (map/LibraryMapScripts): library_tiles,
// library_texts, library_drives, library_matches, library_place,
// library_box, library_clear_place. It is reached through Qt's web channel
// object "vantrelLibrary" (placeClicked, boxDrawn).
(function (global) {
  'use strict';

  var HEAT_BELOW_ZOOM = 11;  // zoom levels under this show the heat map
  var HEAT_POINTS = 20000;   // vertices drawn at most, spread over all drives
  var LINE = { color: '#2a6fdb', weight: 3, opacity: 0.7 };
  var MATCH = { color: '#e8431f', weight: 5, opacity: 0.95 };

  var map = L.map('map', { zoomControl: false, boxZoom: false, preferCanvas: true });
  L.control.zoom({ position: 'bottomright' }).addTo(map);
  map.setView([30, 10], 2);
  var renderer = L.canvas({ padding: 0.2 });
  var tiles = null;
  var drawn = L.layerGroup().addTo(map);
  var search = L.layerGroup().addTo(map);
  var note = L.DomUtil.create('div', 'vantrel-library-note', map.getContainer());
  var texts = { hint: 'Click the map or drag a box with Shift' };
  note.textContent = texts.hint;

  var drives = [];     // [{id, lines: [[[lat, lng], ...], ...]}]
  var matched = {};    // id -> true
  var heat = false;
  var bridge = null;

  if (global.QWebChannel && global.qt && global.qt.webChannelTransport) {
    new global.QWebChannel(global.qt.webChannelTransport, function (channel) {
      bridge = channel.objects.vantrelLibrary || null;
    });
  }

  function draw() {
    drawn.clearLayers();
    heat = map.getZoom() < HEAT_BELOW_ZOOM;
    if (heat) { drawHeat(); return; }
    var on = [];
    drives.forEach(function (d) {
      if (matched[d.id]) { on.push(d); return; }
      L.polyline(d.lines, L.extend({ renderer: renderer, interactive: false }, LINE)).addTo(drawn);
    });
    on.forEach(function (d) {
      L.polyline(d.lines, L.extend({ renderer: renderer, interactive: false }, MATCH)).addTo(drawn);
    });
  }

  // Translucent dots that add up where routes crowd; matched drives hot.
  function drawHeat() {
    var total = 0;
    drives.forEach(function (d) { d.lines.forEach(function (l) { total += l.length; }); });
    var step = Math.max(1, Math.ceil(total / HEAT_POINTS));
    var n = 0;
    drives.forEach(function (d) {
      var hot = !!matched[d.id];
      d.lines.forEach(function (l) {
        l.forEach(function (p) {
          if (n++ % step) return;
          L.circleMarker(p, {
            renderer: renderer, interactive: false, radius: hot ? 6 : 5, stroke: false,
            fillColor: hot ? '#e8431f' : '#ff9f1c', fillOpacity: hot ? 0.5 : 0.12
          }).addTo(drawn);
        });
      });
    });
  }

  function bounds(list) {
    var b = L.latLngBounds([]);
    list.forEach(function (d) { d.lines.forEach(function (l) { l.forEach(function (p) { b.extend(p); }); }); });
    return b;
  }

  map.on('zoomend', function () {
    if ((map.getZoom() < HEAT_BELOW_ZOOM) !== heat) draw();
  });

  // Shift and drag: a box; a plain click: a place.
  var boxStart = null, boxShape = null;
  map.on('mousedown', function (e) {
    if (!e.originalEvent.shiftKey) return;
    map.dragging.disable();
    boxStart = e.latlng;
    boxShape = L.rectangle([boxStart, boxStart], { color: '#202020', weight: 1, fill: false, interactive: false }).addTo(search);
  });
  map.on('mousemove', function (e) {
    if (boxStart) boxShape.setBounds([boxStart, e.latlng]);
  });
  map.on('mouseup', function (e) {
    if (!boxStart) return;
    var b = L.latLngBounds(boxStart, e.latlng);
    boxStart = null;
    map.dragging.enable();
    if (bridge) bridge.boxDrawn(b.getSouth(), b.getWest(), b.getNorth(), b.getEast());
  });
  map.on('click', function (e) {
    if (e.originalEvent.shiftKey) return;
    if (bridge) bridge.placeClicked(e.latlng.lat, e.latlng.lng);
  });

  global.library_tiles = function (url, attribution) {
    if (tiles) map.removeLayer(tiles);
    tiles = url ? L.tileLayer(url, { maxZoom: 19, attribution: attribution || '' }).addTo(map) : null;
  };
  global.library_texts = function (t) {
    texts = L.extend(texts, t || {});
    note.textContent = texts.hint;
  };
  global.library_drives = function (list) {
    drives = list || [];
    draw();
    var b = bounds(drives);
    if (b.isValid()) map.fitBounds(b, { padding: [20, 20], maxZoom: 15 });
  };
  global.library_matches = function (ids, fit) {
    matched = {};
    (ids || []).forEach(function (id) { matched[id] = true; });
    draw();
    var b = bounds(drives.filter(function (d) { return matched[d.id]; }));
    if (fit && b.isValid()) map.fitBounds(b, { padding: [20, 20], maxZoom: 16 });
  };
  global.library_place = function (lat, lng, radius) {
    search.clearLayers();
    L.circle([lat, lng], { radius: radius, color: '#202020', weight: 1, fillOpacity: 0.1, interactive: false }).addTo(search);
  };
  global.library_box = function (s, w, n, e) {
    search.clearLayers();
    L.rectangle([[s, w], [n, e]], { color: '#202020', weight: 1, fillOpacity: 0.1, interactive: false }).addTo(search);
  };
  global.library_clear_place = function () { search.clearLayers(); };

  // For automated checks: what the page shows.
  global.__vantrel_library_state = function () {
    return {
      drives: drives.length, matched: Object.keys(matched).length, heat: heat,
      zoom: map.getZoom(), search: search.getLayers().length, bridge: !!bridge
    };
  };
})(window);
