#pragma once
// A small storage document for the builder, row and dynamic loop tests and fuzz targets.

// Table 3 (loops): block 1 named, with base and extended rows (a "default" given as the
// string "true" is an extended row); block 2 has a version without rows; block 5 has a
// row of a kind no decoder knows. Tables 8, 9, 30: one block each. Table 500: a dynamic
// loop's types 12 (versions 1, 2, 3, 100, 150) and 13; table 210: the sensor types 81/83.
inline constexpr const char* kBuilderStorage = R"json({
 "params": [
  {"id": 3, "elements": [
    {"id": 1, "name": "param_state", "elements": [
      {"version": 1, "elements": [
        {"name": "param_state", "type": 0, "default": true, "params": [128]},
        {"name": "param_cn_value", "type": 1, "default": false, "params": []},
        {"name": "param_acp", "type": 2, "default": true, "params": [4]},
        {"name": "param_resist", "type": 2, "default": "true", "params": [6]}]}]},
    {"id": 2, "elements": [{"version": 1, "elements": []}]},
    {"id": 5, "elements": [{"version": 1, "elements": [
        {"name": "param_state", "type": 9, "default": true, "params": []}]}]}]},
  {"id": 8, "elements": [
    {"id": 1, "elements": [{"version": 0, "elements": [
        {"name": "param_state_secure", "type": 3, "default": true, "params": []}]}]}]},
  {"id": 9, "elements": [
    {"id": 1, "name": "param_state_out", "elements": [{"version": 0, "elements": [
        {"name": "param_state_out", "type": 2, "default": true, "params": [7]}]}]}]},
  {"id": 30, "elements": [
    {"id": 1, "elements": [{"version": 0, "elements": [
        {"name": "param_temp", "type": 4, "default": true, "params": [5, 1, 2]}]}]}]},
  {"id": 500, "elements": [
    {"id": 12, "name": "param_voltage", "elements": [
      {"version": 1, "elements": [
        {"name": "param_state", "type": 0, "default": true, "params": []}]},
      {"version": 2, "elements": [
        {"name": "param_state", "type": 0, "default": true, "params": []},
        {"name": "param_acp", "type": 2, "default": true, "params": [4]}]},
      {"version": 3, "elements": [
        {"name": "param_state", "type": 4, "default": true, "params": [2, 0, 1]},
        {"name": "param_temp", "type": 4, "default": true, "params": [5, 0, 2]},
        {"name": "param_dust", "type": 4, "default": false, "params": [7, 0, 1]}]},
      {"version": 100, "elements": [
        {"name": "param_dust", "type": 4, "default": true, "params": [7, 0, 1]}]},
      {"version": 150, "elements": [
        {"name": "param_dust", "type": 4, "default": true, "params": [7, 0, 1]},
        {"name": "param_temp", "type": 4, "default": true, "params": [5, 0, 2]}]}]},
    {"id": 13, "elements": [{"version": 0, "elements": [
        {"name": "param_uakk", "type": 4, "default": true, "params": [5, 0, 2]}]}]}]},
  {"id": 210, "elements": [
    {"id": 81, "name": "param_dstate", "elements": [{"version": 0, "elements": [
        {"name": "param_dstate", "type": 4, "default": true, "params": [30, 0, 2]}]}]},
    {"id": 83, "name": "param_dstate", "elements": [{"version": 0, "elements": [
        {"name": "param_dstate", "type": 4, "default": true, "params": [30, 0, 2]}]}]},
    {"id": 84, "name": "param_dstate", "elements": [{"version": 0, "elements": [
        {"name": "param_dstate", "type": 4, "default": true, "params": [30, 0, 2]}]}]}]}
 ],
 "devices": [
  {"id": 7, "elements": [
    {"version": 100, "elements": [
      {"id": 1, "type": 3, "table": 1, "level": 1}]},
    {"version": 110, "elements": [
      {"id": 1, "type": 3, "table": 1, "level": 1},
      {"id": 2, "type": 3, "table": 2, "level": 1},
      {"id": 3, "type": 8, "table": 1, "level": 0},
      {"id": 4, "type": 9, "table": 1, "level": 0},
      {"id": 5, "type": 30, "table": 1, "level": 0},
      {"id": 6, "type": 2045, "table": 500, "level": 4},
      {"id": 7, "name": "param_iout", "type": 3, "table": 1, "level": 1}]}]},
  {"id": 9, "elements": [{"version": 0, "elements": [
      {"id": 1, "type": 77, "table": 1, "level": 0}]}]},
  {"id": 10, "elements": [{"version": 0, "elements": [
      {"id": 1, "type": 3, "table": 5, "level": 1}]}]}
 ]
})json";
