// The station's page: the state comes as server-sent events and is drawn
// with textContent only, so that no port, image or log name can become
// markup. The only timer redraws the running times between events.
"use strict";

const words = JSON.parse(document.getElementById("kv-texts").textContent);
let current = null;
let receivedAt = 0;

function word(key) {
  return Object.prototype.hasOwnProperty.call(words, key) ? words[key] : key;
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

function duration(seconds) {
  const s = Math.max(0, Math.floor(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const pad = (n) => String(n).padStart(2, "0");
  return h > 0 ? `${h}:${pad(m)}:${pad(s % 60)}` : `${m}:${pad(s % 60)}`;
}

function baseName(path) {
  const text = String(path || "");
  return text.split(/[\\/]/).pop();
}

function localTime(iso) {
  const time = new Date(iso);
  return isNaN(time) ? String(iso || "") : time.toLocaleTimeString(document.documentElement.lang);
}

function secondsSince(iso) {
  const start = Date.parse(iso);
  if (isNaN(start)) return null;
  const stationNow = current && Date.parse(current.now);
  const now = isNaN(stationNow) ? Date.now() : stationNow + (Date.now() - receivedAt);
  return (now - start) / 1000;
}

function total(label, value, className) {
  const box = element("div", className || "");
  box.append(element("b", "", value), element("span", "", label));
  return box;
}

function drawHeader(state) {
  document.getElementById("station-name").textContent = state.station || word("title");
  const image = document.getElementById("image");
  const facts = state.image || {};
  const parts = [`${word("image")}: ${baseName(facts.path)}`];
  if (facts.header) parts.push(`${word("header")}: ${facts.header}`);
  if (facts.sha256) parts.push(`SHA-256 ${String(facts.sha256).slice(0, 12)}`);
  image.replaceChildren(...parts.map((part) => element("span", "", part)));
  const totals = state.totals || {};
  const rate = typeof totals.passRate === "number" ? `${totals.passRate.toFixed(1)}%` : "-";
  const perHour = totals.boardsPerHour ? Math.round(totals.boardsPerHour) : "-";
  const running = secondsSince(state.startedAt);
  document.getElementById("totals").replaceChildren(
    total(word("passed"), totals.passed ?? 0, "pass"),
    total(word("failed"), totals.failed ?? 0, "fail"),
    total(word("passRate"), rate),
    total(word("boardsPerHour"), perHour),
    total(word("running"), running === null ? "-" : duration(running), "running"));
}

// The cause in the page's language when it has words for it, else what the
// station said (in its own language).
function causeText(last) {
  const known = (name) => (name ? words[`cause.${name}`] : undefined);
  return known(last.cause) || known(last.resultName) || last.message || "";
}

// Where the device stopped, when the station knows the line.
function lineText(last) {
  if (typeof last.failingLine !== "number") return "";
  const pattern = last.cause === "device-silent" ? word("silentFromLine") : word("atLine");
  return pattern.replace("{n}", String(last.failingLine));
}

function failText(last) {
  return [causeText(last), lineText(last)].filter(Boolean).join(" · ");
}

function stateOf(slot) {
  const last = slot.last || {};
  if (slot.state === "pass") {
    return { className: "pass", big: word("pass"), detail: word("unplug") };
  }
  if (slot.state === "fail") {
    return { className: "fail", big: word("fail"), cause: causeText(last), line: lineText(last),
             detail: word("unplug"), title: last.message || "" };
  }
  if (slot.state === "held") {
    return { className: "fail", big: word("fail"), detail: word("held") };
  }
  if (slot.state === "updating") {
    // The station tells a change, not each second: the time runs on here.
    const since = (Date.now() - receivedAt) / 1000;
    const seconds = typeof slot.seconds === "number" ? ` ${duration(slot.seconds + since)}` : "";
    return { className: "updating", big: `${slot.percent ?? 0}%`,
             detail: `${word("updating")}${seconds} · ${word("try")} ${slot.try || 1}`, bar: slot.percent ?? 0 };
  }
  if (slot.state === "retry-wait") {
    return { className: "retry-wait", big: word("retryWait"), detail: failText(last) };
  }
  if (slot.state === "settling") {
    return { className: "settling", big: word("settling"), detail: "" };
  }
  if (slot.state === "waiting-for-adapter") {
    return { className: "waiting", big: word("waitingForAdapter"), detail: "" };
  }
  return { className: "waiting", big: word("waiting"), detail: "" };
}

function drawTile(slot) {
  const look = stateOf(slot);
  const tile = element("section", `tile ${look.className}`);
  tile.dataset.slot = String(slot.slot);
  tile.dataset.state = look.className;
  const port = element("div", "port");
  port.append(element("span", "number", `${word("slot")} ${slot.slot}`), element("span", "name", slot.port));
  // The station leaves the identity empty when the system knows no USB facts.
  tile.append(port, element("div", "identity", slot.identity || word("noUsbIdentity")));
  tile.append(element("div", "state", look.big));
  if (look.bar !== undefined) {
    const bar = element("div", "bar");
    const fill = element("div");
    fill.style.width = `${Math.max(0, Math.min(100, Number(look.bar) || 0))}%`;
    bar.append(fill);
    tile.append(bar);
  }
  if (look.cause) tile.append(element("div", "cause", look.cause));
  if (look.line) tile.append(element("div", "line", look.line));
  tile.append(element("div", "detail", look.detail));
  if (look.title) tile.title = look.title;
  const counts = word("counts").replace("{p}", slot.passed ?? 0).replace("{f}", slot.failed ?? 0);
  tile.append(element("div", "counts", counts));
  return tile;
}

function drawRecent(recent) {
  const body = document.querySelector("#recent tbody");
  const rows = (recent || []).slice(0, 20).map((entry) => {
    const row = element("tr");
    const passed = entry.result === "PASS";
    row.append(element("td", "", localTime(entry.end)),
               element("td", "", `${entry.slot} ${entry.port || ""}`),
               element("td", passed ? "pass" : "fail", passed ? word("pass") : word("fail")),
               element("td", "cause", passed ? "" : failText(entry)),
               element("td", "log", baseName(entry.log)));
    return row;
  });
  if (rows.length === 0) {
    const row = element("tr");
    const cell = element("td", "", word("noResults"));
    cell.colSpan = 5;
    row.append(cell);
    rows.push(row);
  }
  body.replaceChildren(...rows);
}

function draw(state) {
  drawHeader(state);
  document.getElementById("slots").replaceChildren(...(state.slots || []).map(drawTile));
  drawRecent(state.recent);
}

function start() {
  document.title = word("title");
  document.getElementById("recent-title").textContent = word("recent");
  for (const cell of document.querySelectorAll("[data-text]")) cell.textContent = word(cell.dataset.text);
  const offline = document.getElementById("offline");
  offline.textContent = word("offline");
  const events = new EventSource("/api/events");
  events.addEventListener("state", (event) => {
    offline.hidden = true;
    current = JSON.parse(event.data);
    receivedAt = Date.now();
    draw(current);
  });
  events.addEventListener("error", () => { offline.hidden = false; });
  setInterval(() => { if (current) draw(current); }, 1000);
}

start();
