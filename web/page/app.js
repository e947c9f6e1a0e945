// The engineer's page: one card per unit, kept up to date by the service's event stream.
// Everything comes from the same origin; every change is a POST carrying the CSRF token.
'use strict';

(function () {
  const session = { role: '', csrf: '', name: '', authRequired: false };
  const units = new Map();  // name -> card
  let events = null;
  let streamUp = false;
  let lastEventAt = 0;
  let reopenTimer = 0;

  const $ = (id) => document.getElementById(id);

  function el(tag, attrs, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (k === 'class') e.className = v;
      else if (k === 'text') e.textContent = v;
      else if (v === true) e.setAttribute(k, '');
      else if (v !== false && v !== null && v !== undefined) e.setAttribute(k, v);
    }
    for (const c of children) e.append(c);
    return e;
  }

  const mayRecall = () => session.role === 'operator' || session.role === 'engineer';
  const isEngineer = () => session.role === 'engineer';

  // ------------------------------------------------------------------ requests

  async function api(method, path, body) {
    const init = { method, credentials: 'same-origin', headers: {} };
    if (method !== 'GET') {
      init.headers['X-CSRF-Token'] = session.csrf;
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body || {});
    }
    let response;
    try {
      response = await fetch(path, init);
    } catch (e) {
      return { status: 0, data: { error: 'the service does not answer' } };
    }
    let data = null;
    try {
      data = await response.json();
    } catch (e) {
      data = null;
    }
    if (response.status === 401 && path !== '/api/login') showLogin('The session has ended: log in again.');
    // A change refused for its CSRF token (a restarted service gives new ones): the next
    // one goes with the current token. Nothing was done, so nothing is sent again.
    if (response.status === 403 && method !== 'GET') refreshCsrf();
    return { status: response.status, data: data || {} };
  }

  function why(result) {
    return result.data.text || result.data.error || ('the service answered ' + result.status);
  }

  function say(text) {
    // Cleared first so that the same words said twice are announced twice.
    const out = $('outcome');
    out.textContent = '';
    window.setTimeout(() => { out.textContent = text; }, 50);
  }

  // ------------------------------------------------------------------ session

  function showLogin(message) {
    stopEvents();
    session.role = '';
    $('login').hidden = false;
    $('units').hidden = true;
    $('audit').hidden = true;
    $('logout').hidden = true;
    $('who').textContent = '';
    $('stream').textContent = '';
    $('login-message').textContent = message || '';
    $('token').focus();
  }

  function startSession(data) {
    session.role = data.role || '';
    session.csrf = data.csrf || '';
    session.name = data.name || '';
    if (data.authRequired !== undefined) session.authRequired = !!data.authRequired;
    $('login').hidden = true;
    $('units').hidden = false;
    $('logout').hidden = !session.authRequired;
    $('who').textContent = (session.name ? session.name + ', ' : '') + session.role;
    $('audit').hidden = !isEngineer();
    for (const card of units.values()) card.root.remove();
    units.clear();
    loadUnits();
  }

  async function refreshCsrf() {
    const r = await api('GET', '/api/session');
    if (r.status === 200 && r.data.csrf) session.csrf = r.data.csrf;
  }

  async function loadSession() {
    const r = await api('GET', '/api/session');
    if (r.status === 200) startSession(r.data);
    else if (r.status !== 401) {
      $('stream').textContent = 'The service cannot be reached (' + why(r) + '); trying again.';
      window.setTimeout(loadSession, 3000);
    }
  }

  async function login(event) {
    event.preventDefault();
    const input = $('token');
    $('login-message').textContent = 'Checking the token…';
    const r = await api('POST', '/api/login', { token: input.value });
    input.value = '';
    if (r.status === 200) {
      $('login-message').textContent = '';
      startSession(Object.assign({ authRequired: true }, r.data));
      $('main').focus();
    } else {
      $('login-message').textContent = r.status === 401 ? 'That token is not valid.' : 'Not logged in: ' + why(r) + '.';
      input.focus();
    }
  }

  async function logout() {
    await api('POST', '/api/logout');
    for (const card of units.values()) card.root.remove();
    units.clear();
    showLogin('Logged out.');
  }

  async function loadUnits() {
    const r = await api('GET', '/api/units');
    if (r.status !== 200) return;
    for (const state of r.data) cardFor(state.unit).update(state);
    startEvents();
    if (isEngineer()) loadAudit();
  }

  // ------------------------------------------------------------------ event stream

  function startEvents() {
    stopEvents();
    events = new EventSource('/api/events');
    lastEventAt = Date.now();
    events.onopen = () => setStream(true);
    events.onerror = () => {
      setStream(false);
      // A stream the browser gave up on (refused, not an event stream) is opened again by
      // us, after the session was checked: it may have ended.
      if (events && events.readyState === EventSource.CLOSED) reopenLater();
    };
    const on = (name, handler) => events.addEventListener(name, (e) => {
      lastEventAt = Date.now();
      setStream(true);
      let data;
      try {
        data = JSON.parse(e.data);
      } catch (err) {
        return;
      }
      handler(data);
    });
    on('unit', (state) => cardFor(state.unit).update(state));
    on('presets', (d) => cardFor(d.unit).setPresets(d.presets || []));
    on('chain', (d) => cardFor(d.unit).setChain(d.chain || {}));
    on('backup', (d) => cardFor(d.unit).backupEvent(d));
    on('ping', () => {});
  }

  function stopEvents() {
    if (events) events.close();
    events = null;
    window.clearTimeout(reopenTimer);
    reopenTimer = 0;
  }

  function reopenLater() {
    if (reopenTimer) return;
    reopenTimer = window.setTimeout(async () => {
      reopenTimer = 0;
      const r = await api('GET', '/api/session');
      if (r.status === 200 && session.role) {
        if (r.data.csrf) session.csrf = r.data.csrf;
        startEvents();
      }
      else if (r.status !== 401) reopenLater();
    }, 2000);
  }

  function setStream(up) {
    if (streamUp === up) return;
    streamUp = up;
    $('stream').textContent = up ? '' : 'Live updates lost: not connected to the service; trying again.';
    for (const card of units.values()) card.render();
  }

  // A stream that stays silent past two pings has gone without the browser noticing.
  window.setInterval(() => {
    if (events && Date.now() - lastEventAt > 40000) {
      setStream(false);
      startEvents();
    }
  }, 5000);

  // ------------------------------------------------------------------ one unit

  function cardFor(name) {
    let card = units.get(name);
    if (!card) {
      card = new UnitCard(name);
      units.set(name, card);
      $('units').append(card.root);
    }
    return card;
  }

  function ageText(ms) {
    const s = Math.floor(ms / 1000);
    if (s < 60) return s + ' s ago';
    if (s < 3600) return Math.floor(s / 60) + ' min ' + (s % 60) + ' s ago';
    return Math.floor(s / 3600) + ' h ' + Math.floor((s % 3600) / 60) + ' min ago';
  }

  const stateTexts = { empty: 'empty', placeholder: 'not read from the unit', nocard: 'no card', unknown: '' };

  class UnitCard {
    constructor(name) {
      this.name = name;
      this.state = { unit: name, connected: false };
      this.receivedAt = 0;
      this.presets = [];
      this.rows = [];
      this.job = '';
      const id = 'unit-' + name.replace(/[^A-Za-z0-9_-]/g, '_');
      this.id = id;
      this.fields = {};
      const dl = el('dl', { class: 'facts' });
      for (const [key, label] of [['connection', 'Connection'], ['identity', 'Identification'], ['firmware', 'Firmware'],
        ['preset', 'Playing'], ['card', 'Card'], ['age', 'Last answer'], ['busy', 'Busy with']]) {
        const dd = el('dd', { id: id + '-' + key });
        this.fields[key] = dd;
        dl.append(el('dt', { text: label }), dd);
      }
      this.presetBody = el('tbody');
      const presetTable = el('table', { class: 'presets' },
        el('caption', { class: 'visually-hidden', text: 'Presets of ' + name }),
        el('thead', {}, el('tr', {}, el('th', { scope: 'col', text: 'No.' }), el('th', { scope: 'col', text: 'Name' }),
          el('th', { scope: 'col', text: mayRecall() ? 'Recall' : 'State' }))),
        this.presetBody);
      this.chainList = el('ol', { class: 'chain' });
      this.chainTitle = el('h3', { id: id + '-chain-title', text: 'Signal chain' });
      this.root = el('section', { class: 'unit', id, 'aria-labelledby': id + '-title' },
        el('h2', { id: id + '-title', text: name }),
        dl,
        el('h3', { id: id + '-presets-title', text: 'Presets' }),
        // Without buttons in it the list is scrolled by keyboard through a focus of its own.
        el('div', { class: 'scroll presets-box', role: 'region', 'aria-labelledby': id + '-presets-title',
          tabindex: mayRecall() ? null : '0' }, presetTable),
        this.chainTitle, this.chainList);
      if (isEngineer()) this.root.append(this.backupPart());
      this.render();
    }

    backupPart() {
      this.backupButton = el('button', { type: 'button', class: 'backup', text: 'Back up the presets',
        'aria-label': 'Back up the presets of ' + this.name });
      this.backupButton.addEventListener('click', () => this.backup());
      this.progress = el('progress', { id: this.id + '-progress', max: '100', value: '0' });
      this.progressLabel = el('label', { for: this.id + '-progress', text: 'Backup of ' + this.name });
      this.progressPart = el('p', { class: 'progress' }, this.progressLabel, this.progress);
      this.progressPart.hidden = true;
      this.download = el('a', { class: 'download', download: '' });
      this.download.hidden = true;
      // The service hands a backup out once: the link goes once it was followed.
      this.download.addEventListener('click', () => window.setTimeout(() => { this.download.hidden = true; }, 0));
      return el('div', { class: 'backup-part', role: 'group', 'aria-label': 'Backup of ' + this.name },
        el('h3', { text: 'Backup' }), this.backupButton, this.progressPart, el('p', {}, this.download));
    }

    update(state) {
      this.state = state;
      this.receivedAt = Date.now();
      this.render();
    }

    // The age alone, as read: the rest of a read state may be older than the last event.
    setAge(ms) {
      this.state = Object.assign({}, this.state, { lastAnswerAgeMs: ms });
      this.receivedAt = Date.now();
      this.tick();
    }

    connected() {
      return streamUp && !!this.state.connected;
    }

    render() {
      const s = this.state;
      const f = this.fields;
      this.root.classList.toggle('down', !this.connected());
      if (this.connected())
        f.connection.textContent = 'connected' + (s.where ? ' on ' + s.where : '') + (s.holder === 'panel' ? ' (through the panel)' : '');
      else
        f.connection.textContent = 'not connected' + (streamUp ? (s.where ? '; looking on ' + s.where : '') : '; the service does not answer');
      f.identity.textContent = s.identity || 'not known';
      f.firmware.textContent = s.firmware || 'not known';
      f.preset.textContent = s.preset ? s.preset.number + ' ' + s.preset.name : 'not known';
      f.card.textContent = s.card === true ? 'present' : s.card === false ? 'none' : 'not known';
      f.busy.textContent = s.busy ? s.busy + (s.busyPercent >= 0 ? ' ' + s.busyPercent + ' %' : '') : 'nothing';
      this.tick();
      for (const row of this.rows) row.tr.classList.toggle('playing', !!s.preset && s.preset.index === row.index);
    }

    tick() {
      const s = this.state;
      if (s.lastAnswerAgeMs === null || s.lastAnswerAgeMs === undefined) this.fields.age.textContent = 'never';
      else this.fields.age.textContent = ageText(s.lastAnswerAgeMs + Date.now() - this.receivedAt);
    }

    // Rows are updated in place, so a keyboard user's focus stays on its button.
    setPresets(list) {
      this.presets = list;
      while (this.rows.length > list.length) this.rows.pop().tr.remove();
      list.forEach((p, i) => {
        let row = this.rows[i];
        if (!row) {
          row = { tr: el('tr'), number: el('td', { class: 'number' }), name: el('td'), action: el('td', { class: 'action' }) };
          row.tr.append(row.number, row.name, row.action);
          this.rows.push(row);
          this.presetBody.append(row.tr);
        }
        row.index = p.index;
        row.number.textContent = p.number;
        row.name.textContent = p.state === 'stored' || p.state === 'unknown' ? p.name : '';
        const note = stateTexts[p.state] || '';
        row.tr.className = p.state;
        const recallable = mayRecall() && (p.state === 'stored' || p.state === 'unknown');
        if (recallable) {
          const label = 'Recall preset ' + p.number + (p.name ? ' ' + p.name : '') + ' on ' + this.name;
          if (!row.button) {
            row.action.textContent = '';
            row.button = el('button', { type: 'button', class: 'recall', text: 'Recall' });
            row.button.addEventListener('click', () => this.recall(row.preset));
            row.action.append(row.button);
          }
          row.button.setAttribute('aria-label', label);
          row.preset = p.number;
        } else {
          if (row.button) row.button.remove();
          row.button = null;
          row.action.textContent = note;
        }
      });
      this.render();
    }

    setChain(chain) {
      this.chainList.textContent = '';
      const order = Array.isArray(chain.chain) ? chain.chain : [];
      const modules = chain.modules || {};
      this.chainTitle.textContent = chain.number !== undefined
        ? 'Signal chain of ' + chain.number + ' ' + (chain.name || '') : 'Signal chain';
      if (!order.length) {
        this.chainList.append(el('li', { class: 'none', text: 'not known' }));
        return;
      }
      const seen = new Set();
      const add = (key) => {
        seen.add(key);
        const m = modules[key];
        const li = el('li', { class: 'module' });
        const head = el('span', { class: 'module-name', text: String(key) });
        li.append(head);
        if (m && typeof m.on === 'boolean') {
          li.classList.add(m.on ? 'on' : 'off');
          li.append(' ', el('span', { class: 'switch', text: m.on ? 'on' : 'off' }));
        }
        if (m && typeof m === 'object') {
          const knobs = el('ul', { class: 'knobs' });
          for (const [k, v] of Object.entries(m)) {
            if (k === 'on') continue;
            const text = typeof v === 'boolean' ? (v ? 'on' : 'off')
              : v !== null && typeof v === 'object' ? (v.text !== undefined ? String(v.text) : JSON.stringify(v)) : String(v);
            knobs.append(el('li', {}, el('span', { class: 'knob', text: k }), ' ', el('span', { class: 'value', text })));
          }
          if (knobs.childElementCount) li.append(knobs);
        } else if (typeof key === 'number') {
          head.textContent = 'slot ' + key;
        }
        this.chainList.append(li);
      };
      order.forEach(add);
      for (const key of Object.keys(modules)) if (!seen.has(key)) add(key);
    }

    async recall(number) {
      say(this.name + ': recalling ' + number + '…');
      const r = await api('POST', '/api/units/' + encodeURIComponent(this.name) + '/recall', { preset: number });
      if (r.status === 200 && r.data.ok) say(this.name + ': ' + r.data.text);
      else if (r.status === 401) say(this.name + ': preset ' + number + ' not recalled: log in again');
      else say(this.name + ': preset ' + number + ' not recalled: ' + why(r));
      if (isEngineer()) loadAudit();
    }

    async backup() {
      this.download.hidden = true;
      const r = await api('POST', '/api/units/' + encodeURIComponent(this.name) + '/backup');
      if (r.status !== 202) {
        say(this.name + ': no backup: ' + why(r));
        return;
      }
      this.job = r.data.job;
      this.progress.value = 0;
      this.progressPart.hidden = false;
      say(this.name + ': backup started');
    }

    backupEvent(d) {
      if (!this.progress || (this.job && d.job !== this.job)) return;
      this.job = d.job;
      this.progressPart.hidden = false;
      this.progress.value = Math.max(0, Math.min(100, d.percent || 0));
      if (!d.done) return;
      this.progressPart.hidden = true;
      this.job = '';
      if (d.ok) {
        this.download.href = '/api/backups/' + encodeURIComponent(d.job);
        this.download.textContent = 'Download the backup of ' + this.name;
        this.download.hidden = false;
        say(this.name + ': backup done; download it below');
      } else {
        say(this.name + ': backup failed: ' + (d.error || 'no reason given'));
      }
      loadAudit();
    }
  }

  window.setInterval(() => { for (const card of units.values()) card.tick(); }, 1000);

  // The last answer's age moves with every keep-alive, so the service does not push it: it
  // is read now and then while the page is seen, and counted on in between.
  window.setInterval(async () => {
    if (!session.role || !streamUp || document.visibilityState !== 'visible') return;
    const r = await api('GET', '/api/units');
    if (r.status !== 200 || !Array.isArray(r.data)) return;
    for (const state of r.data) {
      const card = units.get(state.unit);
      if (card) card.setAge(state.lastAnswerAgeMs);
    }
  }, 3000);

  // ------------------------------------------------------------------ audit log

  async function loadAudit() {
    if (!isEngineer()) return;
    const r = await api('GET', '/api/log?lines=200');
    if (r.status !== 200 || !Array.isArray(r.data)) return;
    const body = $('audit-table').tBodies[0];
    body.textContent = '';
    for (const line of r.data.slice().reverse()) {
      const tr = el('tr');
      for (const key of ['time', 'unit', 'source', 'who', 'address', 'request', 'result', 'text'])
        tr.append(el('td', { text: line[key] === undefined ? '' : String(line[key]) }));
      if (line.result) tr.className = line.result;
      body.append(tr);
    }
  }

  // ------------------------------------------------------------------ start

  document.addEventListener('DOMContentLoaded', () => {
    $('login-form').addEventListener('submit', login);
    $('logout').addEventListener('click', logout);
    $('audit-refresh').addEventListener('click', loadAudit);
    loadSession();
  });
})();
